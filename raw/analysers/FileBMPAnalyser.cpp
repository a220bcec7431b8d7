// BMP: the file header's size field, trusted only with the info headers that carry a reliable one.
#include "FileBMPAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr size_t kFileSize = 2, kReserved1 = 6, kReserved2 = 8, kInfoHeaderSize = 14;
constexpr uint32_t kFileHeaderBytes = 14;
// BITMAPINFOHEADER and BITMAPV5HEADER; the 12-byte core and the 108-byte V4 headers are not taken.
constexpr uint32_t kInfoHeaderV3 = 40, kInfoHeaderV5 = 124;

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
    if (header != kInfoHeaderV3 && header != kInfoHeaderV5) return false;
    const uint32_t size = r.le32(kFileSize);
    // A size that does not even hold the headers, or one past the largest carved file, is not a bitmap's.
    if (size < kFileHeaderBytes + header || size > MaxRawFileBytes()) return false;
    hit.size = size;
    return true;
}
