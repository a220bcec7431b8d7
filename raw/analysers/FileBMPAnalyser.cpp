// BMP: the file header's size field, trusted with every standard info header, Windows and OS/2.
#include "FileBMPAnalyser.h"

#include <algorithm>
#include <array>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr size_t kFileSize = 2, kReserved1 = 6, kReserved2 = 8, kPixelDataOffset = 10, kInfoHeaderSize = 14;
constexpr uint32_t kFileHeaderBytes = 14;
// BITMAPINFOHEADER and BITMAPV5HEADER, the headers written most, were always taken on the file header alone.
constexpr uint32_t kInfoHeaderV3 = 40, kInfoHeaderV5 = 124;
// The OS/2 1.x core header (16-bit dimensions), the OS/2 2.x header (short and full), the Windows V2, V3 and V4
// headers: "BM" and a small number are common in other data, so these must also describe a picture.
constexpr uint32_t kCoreHeader = 12;
constexpr std::array<uint32_t, 6> kOtherInfoHeaders = {kCoreHeader, 16, 52, 56, 64, 108};
constexpr size_t kCoreWidth = 18, kCoreHeight = 20, kCorePlanes = 22, kCoreBitCount = 24;
constexpr size_t kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28;
constexpr std::array<uint16_t, 7> kBitCounts = {1, 2, 4, 8, 16, 24, 32};

// One plane, a standard depth, a picture of some size, and pixel data that begins after the headers and within
// the file.
bool DescribesPicture(velta::ByteReader& r, uint32_t header, uint32_t size) {
    const bool core = header == kCoreHeader;
    const uint16_t planes = r.le16(core ? kCorePlanes : kPlanes);
    const uint16_t bits = r.le16(core ? kCoreBitCount : kBitCount);
    // Later headers hold signed dimensions: a negative height is a picture stored top row first.
    const int64_t width = core ? r.le16(kCoreWidth) : static_cast<int32_t>(r.le32(kWidth));
    const int64_t height = core ? r.le16(kCoreHeight) : static_cast<int32_t>(r.le32(kHeight));
    const uint32_t pixels = r.le32(kPixelDataOffset);
    return planes == 1 && std::find(kBitCounts.begin(), kBitCounts.end(), bits) != kBitCounts.end() && width > 0 &&
           height != 0 && pixels >= kFileHeaderBytes + header && pixels < size;
}

}  // namespace

bool FileBMPAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t fileSize) {
    velta::ByteReader r(sector);
    return BytesMatchExactly(sector, 0, "BM") && r.le16(kReserved1) == 0 && r.le16(kReserved2) == 0 &&
           fileSize < (uint64_t{1} << 32) && r.le32(kFileSize) == fileSize;
}

bool FileBMPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    if (!BytesMatchExactly(sector, 0, "BM") || r.le16(kReserved1) != 0 || r.le16(kReserved2) != 0) return false;
    hit.typeCode = typeCode;
    hit.size = 0;
    const uint32_t header = r.le32(kInfoHeaderSize);
    const bool known = header == kInfoHeaderV3 || header == kInfoHeaderV5;
    const bool other = std::find(kOtherInfoHeaders.begin(), kOtherInfoHeaders.end(), header) != kOtherInfoHeaders.end();
    if (!known && !other) return false;
    const uint32_t size = r.le32(kFileSize);
    // A size that does not even hold the headers, or one past the largest carved file, is not a bitmap's.
    if (size < kFileHeaderBytes + header || size > MaxRawFileBytes()) return false;
    if (other && !DescribesPicture(r, header, size)) return false;
    hit.size = size;
    return true;
}
