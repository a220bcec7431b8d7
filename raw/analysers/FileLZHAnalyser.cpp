// LHA: level-0 and level-1 entries, each its header and packed data, up to the archive's end mark.
#include "FileLZHAnalyser.h"

#include <optional>
#include <string_view>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kMethods[] = {"-lh5-", "-lh0-"};
constexpr size_t kMethodOffset = 2, kHeaderSizeOffset = 0, kPackedSizeOffset = 7;
constexpr uint64_t kHeaderSizeBytes = 2;  // the size byte and the checksum byte are not counted by the size
constexpr uint8_t kEndMark = 0;
constexpr uint64_t kPumpEvery = 10;

bool IsEntry(velta::ByteReader& r) {
    for (std::string_view method : kMethods) {
        if (BytesMatchExactly(r.span(), kMethodOffset, method)) return true;
    }
    return false;
}

}  // namespace

bool FileLZHAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    if (!IsEntry(r)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileLZHAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t maxBytes = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> p = reader.GetAt(0);
    if (!p) return false;
    // A 64-bit position: every entry moves it on by at least two bytes, and a packed size cannot wrap it back.
    uint64_t pos = 0;
    for (uint64_t step = 0;; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        if (!IsEntry(*p)) {
            if (pos == 0) return false;
            // The zero byte that ends an archive is part of the file.
            if (p->u8(0) == kEndMark) ++pos;
            break;
        }
        pos += uint64_t{p->u8(kHeaderSizeOffset)} + p->le32(kPackedSizeOffset) + kHeaderSizeBytes;
        // Past the largest carved file, or cut by the end of what can be read: no length.
        if (pos > maxBytes) return false;
        p = reader.GetAt(pos);
        if (!p) return false;
    }
    hit.size = pos;
    return true;
}
