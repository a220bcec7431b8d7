// tar: header block after header block, each followed by its data rounded up to 512 bytes, to the first empty entry.
#include "FileTARAnalyser.h"

#include <optional>
#include <string_view>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kMagic = "ustar";
constexpr size_t kMagicOffset = 257, kSizeOffset = 124, kSizeChars = 12;
constexpr uint64_t kBlockBytes = 512;
constexpr uint64_t kPumpEvery = 10;

// The size field as the format's readers have always taken it: each character alone as a digit (anything else 0),
// the first eleven an octal number, a digit in the twelfth adding digit × 2^29; 32-bit arithmetic.
uint32_t EntrySize(velta::ByteReader& header) {
    uint32_t size = 0;
    for (size_t k = 0; k < kSizeChars; ++k) {
        const uint8_t c = header.u8(kSizeOffset + k);
        const uint32_t digit = c >= '0' && c <= '9' ? c - '0' : 0;
        size += digit << ((30 - 3 * static_cast<int>(k)) & 31);
    }
    return size;
}

}  // namespace

bool FileTARAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kMagicOffset, kMagic)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileTARAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t maxBytes = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    // A 64-bit position that only grows: an entry size of -512 mod 2^32 cannot bring the walk back.
    uint64_t pos = 0;
    for (uint64_t step = 0;; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> block = reader.GetAt(pos);
        // The end of what can be read before the archive's end: no length (a cut archive is not kept).
        if (!block) return false;
        const uint8_t first = block->u8(0);
        if (first > 0x20 && first < 0x80 && !BytesMatchExactly(block->span(), kMagicOffset, kMagic)) {
            if (pos == 0) return false;
            break;
        }
        pos += kBlockBytes;
        const uint64_t size = EntrySize(*block);
        if (size == 0) break;
        pos += (size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        if (pos > maxBytes) return false;
    }
    hit.size = pos;
    return true;
}
