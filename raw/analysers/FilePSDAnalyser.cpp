// PSD: header, the three length-prefixed sections, then raw image data (by the image's size) or RLE rows (by the
// byte-count table).
#include "FilePSDAnalyser.h"

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kVersion = 4, kReserved16 = 6, kReserved32 = 8, kChannels = 12, kHeight = 14, kWidth = 18, kDepth = 22;
constexpr uint64_t kColourModeLength = 26;
constexpr uint16_t kPsdVersion = 1;
constexpr uint16_t kRaw = 0, kRle = 1;
// The limits of the format (version 1): they also bound the RLE byte-count table.
constexpr uint16_t kMaxChannels = 56;
constexpr uint32_t kMaxSide = 30000;
constexpr uint32_t kPumpEvery = 10;

bool DepthValid(uint16_t depth) { return depth == 1 || depth == 8 || depth == 16 || depth == 32; }

}  // namespace

bool FilePSDAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "8BPS");
}

bool FilePSDAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "8BPS")) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FilePSDAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint64_t limit = MaxRawFileBytes();
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head || head->be16(kVersion) != kPsdVersion || head->be16(kReserved16) != 0 || head->be32(kReserved32) != 0) {
        return false;
    }
    const uint64_t channels = head->be16(kChannels), height = head->be32(kHeight), width = head->be32(kWidth);
    const uint16_t depth = head->be16(kDepth);
    if (channels == 0 || channels > kMaxChannels || height == 0 || height > kMaxSide || width == 0 || width > kMaxSide ||
        !DepthValid(depth)) {
        return false;
    }
    // Colour mode data, image resources, layer and mask information: each a 32-bit length and its bytes.
    uint64_t p = kColourModeLength;
    for (int section = 0; section < 3; ++section) {
        std::optional<velta::ByteReader> at = p <= limit ? reader.GetAt(p) : std::nullopt;
        if (!at) return false;
        p += uint64_t{at->be32(0)} + 4;
    }
    std::optional<velta::ByteReader> at = p <= limit ? reader.GetAt(p) : std::nullopt;
    if (!at) return false;
    const uint16_t compression = at->be16(0);
    p += 2;
    uint64_t length = 0;
    if (compression == kRaw) {
        length = p + depth * channels * width * height / 8;  // at most 32 × 56 × 30000² bits: no overflow
    } else if (compression == kRle) {
        uint64_t sum = 0;
        const uint64_t rows = channels * height;
        for (uint64_t k = 0; k < rows; ++k) {
            if (k % kPumpEvery == 0) PumpOneWindowMessage();
            if (p > limit) return false;
            at = reader.GetAt(p);
            if (!at) return false;
            sum += at->be16(0);
            p += 2;
        }
        length = p + sum;
    } else {
        return false;
    }
    if (length > limit || !WindowHoldsLength(reader, length)) return false;
    hit.size = length;
    return true;
}
