// 3DS: chunks are a 16-bit id and a 32-bit length that counts the chunk's 6-byte header and its children.
#include "File3DSAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint16_t kMainChunk = 0x4D4D, kEditorChunk = 0x3D3D;
constexpr size_t kMainLength = 2;
// After the main chunk's header and the 10-byte version chunk.
constexpr size_t kEditorId = 16, kEditorLength = 18;

}  // namespace

bool File3DSAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t fileSize) {
    velta::ByteReader r(sector);
    const uint32_t mainLength = r.le32(kMainLength);
    // The main chunk states the whole file: it must be the size the file system gives.
    return r.le16(0) == kMainChunk && r.le16(kEditorId) == kEditorChunk && mainLength != 0 &&
           fileSize < (uint64_t{1} << 32) && mainLength == fileSize && mainLength >= r.le32(kEditorLength);
}

bool File3DSAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    if (r.le16(0) != kMainChunk || r.le16(kEditorId) != kEditorChunk) return false;
    hit.typeCode = typeCode;
    const uint32_t mainLength = r.le32(kMainLength);
    // The editor chunk lies inside the main chunk, so it cannot claim more.
    if (mainLength == 0 || mainLength < r.le32(kEditorLength) || mainLength > MaxRawFileBytes()) return false;
    hit.size = mainLength;
    return true;
}
