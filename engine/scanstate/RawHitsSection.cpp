// Saves the carving hits of a scan into their scan-state section and reads them back.
#include <memory>

#include "ScanStateSections.h"
#include "engine/model/RawFileType.h"
#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "engine/model/CRawFileInfo.h"

namespace {

// A hit is stored as a fixed 22-byte little-endian record: start sector at 0, size at 8, type code
// at 16, analyser code at 20. The section holds a 64-bit count followed by that many records, so
// an empty list is just a zero count. The writer expects its section to be open already, while the
// loader opens and closes the section itself.
void EncodeHit(const CRawFileInfo& hit, uint8_t out[kStoredRawHitSize]) {
    velta::ByteWriter w(out, kStoredRawHitSize);
    w.le64(0, hit.startSector);
    w.le64(8, hit.size);
    w.le32(16, hit.typeCode);
    w.le16(20, hit.analyserCode);
}

// Mirrors EncodeHit offset by offset; changing one without the other makes saved files unreadable.
CRawFileInfo DecodeHit(const uint8_t in[kStoredRawHitSize]) {
    velta::ByteReader r(in, kStoredRawHitSize);
    CRawFileInfo hit;
    hit.startSector = r.le64(0);
    hit.size = r.le64(8);
    hit.typeCode = r.le32(16);
    hit.analyserCode = r.le16(20);
    return hit;
}

}  // namespace

bool SaveRawFileInfoList(CRawFileInfoList* list, IRSData* stream) {
    if (list == nullptr || stream == nullptr) return false;
    rdf::PutU64(stream, list->hits.size());
    for (const CRawFileInfo* hit : list->hits) {
        uint8_t raw[kStoredRawHitSize];
        EncodeHit(*hit, raw);
        stream->Write(raw, kStoredRawHitSize);
    }
    return true;
}

CRawFileInfoList* LoadRawFileInfoList(IRSData* stream) {
    if (stream == nullptr) return nullptr;
    std::unique_ptr<CRawFileInfoList> list;
    try {
        stream->OpenSection(&kRawHitSection);
        list = std::make_unique<CRawFileInfoList>();
        const uint64_t count = rdf::GetU64(stream);
        // Dividing the bound, rather than multiplying the count, cannot overflow: with 220
        // readable bytes a count of 10 passes and 11 throws before any record is read.
        if (count > stream->GetReadableBound() / kStoredRawHitSize) throw CRSException(kRdfErrorShortData);
        for (uint64_t i = 0; i < count; ++i) {
            uint8_t raw[kStoredRawHitSize];
            stream->Read(raw, kStoredRawHitSize);
            const CRawFileInfo hit = DecodeHit(raw);
            // Codes index the type table and its folders; a code outside it names no type.
            if (hit.typeCode >= kRawFileTypeRows) continue;
            list->Add(new CRawFileInfo(hit));
        }
        stream->CloseSection();
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        throw;
    }
    // Ownership passes to the caller; when an exception leaves the function, the unique_ptr
    // destroys the list instead.
    return list.release();
}
