// WMF: type 1 (memory), a header of 9 words, version and size in 16-bit words, no objects counted at 16; in a
// placeable metafile that header follows a 22-byte header of its own, which its checksum confirms.
#include "FileWMFAnalyser.h"

#include <string_view>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kWmfMemoryHeader[4] = {0x01, 0x00, 0x09, 0x00};
constexpr size_t kWmfSizeInWords = 6;
constexpr size_t kWmfParameters = 16;

constexpr uint8_t kPlaceableKey[4] = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr size_t kPlaceableChecksum = 20;
constexpr size_t kPlaceableChecksumWords = 10;
constexpr uint64_t kPlaceableHeaderBytes = 22;

bool StartsWith(std::span<const uint8_t> bytes, const uint8_t (&signature)[4]) {
    return BytesMatchExactly(bytes, 0, std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

// The metafile whose header the bytes start with: its length in bytes, or 0 when they hold no such header.
uint64_t MetafileBytes(std::span<const uint8_t> bytes) {
    if (!StartsWith(bytes, kWmfMemoryHeader)) return 0;
    velta::ByteReader r(bytes);
    if (r.le16(kWmfParameters) != 0) return 0;
    // Counted in 64 bits: a doubled 32-bit word count that wrapped would give a short, wrong file.
    const uint64_t size = uint64_t{r.le32(kWmfSizeInWords)} * 2;
    return r.ok() ? size : 0;
}

// The placeable header's checksum is the XOR of its first ten words.
bool PlaceableChecksumHolds(std::span<const uint8_t> bytes) {
    velta::ByteReader r(bytes);
    uint16_t sum = 0;
    for (size_t i = 0; i < kPlaceableChecksumWords; ++i) sum ^= r.le16(2 * i);
    return r.ok() && sum == r.le16(kPlaceableChecksum);
}

}  // namespace

bool FileWMFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    uint64_t size = 0;
    if (StartsWith(sector, kPlaceableKey)) {
        if (!PlaceableChecksumHolds(sector)) return false;
        const uint64_t metafile = MetafileBytes(sector.subspan(kPlaceableHeaderBytes));
        if (metafile != 0) size = kPlaceableHeaderBytes + metafile;
    } else {
        size = MetafileBytes(sector);
    }
    if (size == 0 || size > MaxRawFileBytes()) return false;
    hit.typeCode = typeCode;
    hit.size = size;
    return true;
}
