// ICO and CUR: the directory and the images it lists, summed; the whole directory must lie in the first sector.
#include "FileICOAnalyser.h"

#include "engine/model/RawFileType.h"
#include "platform/ByteReader.h"

namespace {

constexpr std::string_view kIconStart("\x00\x00\x01\x00", 4), kCursorStart("\x00\x00\x02\x00", 4);
constexpr size_t kImageCount = 4, kDirectoryStart = 6, kEntryBytes = 16;
constexpr size_t kEntryReserved = 3, kEntryBitCount = 6, kEntryImageSize = 8, kEntryImageOffset = 12;
// The directory is read from this sector alone: 31 entries fit after the 6-byte header.
constexpr uint32_t kMaxImages = (SectorBytes::extent - kDirectoryStart) / kEntryBytes;
constexpr uint16_t kMaxBitCount = 256;
// What a deleted icon's first sector may state: a header of up to 32768 images.
constexpr uint16_t kMaxHeaderImages = 32768;
constexpr uint32_t kLargestFile = 1048576;  // 1 MiB, also the bound of every image's size and offset

}  // namespace

bool FileICOAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    velta::ByteReader r(sector);
    const uint16_t images = r.le16(kImageCount);
    return (BytesMatchExactly(sector, 0, kIconStart) || BytesMatchExactly(sector, 0, kCursorStart)) && images >= 1 &&
           images <= kMaxHeaderImages && r.u8(kDirectoryStart + kEntryReserved) == 0;
}

bool FileICOAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    const bool icon = BytesMatchExactly(sector, 0, kIconStart);
    if (!icon && !BytesMatchExactly(sector, 0, kCursorStart)) return false;
    velta::ByteReader r(sector);
    const uint16_t images = r.le16(kImageCount);
    if (images == 0 || images > kMaxImages) return false;
    uint64_t size = kDirectoryStart;
    for (uint32_t k = 0; k < images; ++k) {
        const size_t e = kDirectoryStart + k * kEntryBytes;
        const uint32_t imageSize = r.le32(e + kEntryImageSize);
        if (r.u8(e + kEntryReserved) != 0 || r.le16(e + kEntryBitCount) > kMaxBitCount || imageSize > kLargestFile ||
            r.le32(e + kEntryImageOffset) > kLargestFile) {
            return false;
        }
        size += imageSize + kEntryBytes;
    }
    hit.typeCode = icon ? kRawTypeIco : kRawTypeCur;
    if (size > kLargestFile) return false;
    hit.size = size;
    return true;
}
