// FLV: every audio, video and script tag is followed by its previous-tag size, which must repeat the tag's length.
#include "FileFLVAnalyser.h"

#include <optional>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kHeaderSizeOffset = 5;
constexpr uint8_t kAudioTag = 0x08, kVideoTag = 0x09, kScriptTag = 0x12;
constexpr uint64_t kTagHeaderBytes = 11;
constexpr uint64_t kPreviousSizeBytes = 4;
constexpr uint64_t kSmallestFile = 21;
constexpr uint64_t kLargestFile = 8589934591ull;  // 8 GiB - 1

}  // namespace

bool FileFLVAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "FLV");
}

bool FileFLVAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "FLV")) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileFLVAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<uint32_t> headerSize = WindowBe32At(reader, kHeaderSizeOffset);
    if (!headerSize) return false;
    uint64_t p = *headerSize;
    const std::optional<uint32_t> firstPrevious = WindowBe32At(reader, p);
    if (!firstPrevious || *firstPrevious != 0) return false;
    // Every tag moves p on by at least 15 bytes; past the largest file there is no length to find.
    for (;;) {
        p += kPreviousSizeBytes;
        if (p > kLargestFile) return false;
        velta::ByteReader tag(reader.GetSpan(p));
        if (tag.size() == 0) return false;
        const uint8_t kind = tag.u8(0);
        if (kind != kAudioTag && kind != kVideoTag && kind != kScriptTag) break;
        const uint32_t dataSize = uint32_t{tag.u8(1)} << 16 | uint32_t{tag.u8(2)} << 8 | tag.u8(3);
        if (!tag.ok()) return false;
        const uint64_t tagBytes = dataSize + kTagHeaderBytes;
        p += tagBytes;
        const std::optional<uint32_t> previous = WindowBe32At(reader, p);
        if (!previous || *previous != tagBytes) return false;
    }
    if (p < kSmallestFile || p > kLargestFile) return false;
    hit.size = p;
    return true;
}
