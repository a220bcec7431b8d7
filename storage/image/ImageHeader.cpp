// Field-by-field encoding of the index header; the path rules of the slice list and slices.
#include "ImageHeader.h"

#include <filesystem>

#include "platform/ByteReader.h"

void EncodeImageHeader(const ImageHeader& header, uint8_t (&out)[kImageHeaderSize]) {
    velta::ByteWriter w(out, kImageHeaderSize);
    for (size_t i = 0; i < kImageHeaderSize; ++i) out[i] = 0;
    w.text(kImageSourceNameOffset, header.sourceName, kImageSourceNameSize);
    w.le32(kImageMethodOffset, header.method);
    w.le32(kImageTracksOffset, header.tracksPerCylinder);
    w.le32(kImageSliceCountOffset, header.sliceCount);
    w.le32(kImageTotalBlocksOffset, header.totalBlocks);
    for (uint32_t i = 0; i < kImageMaxSlices; ++i) w.le32(kImageSliceTableOffset + 4 * i, header.blocksInSlice[i]);
}

ImageHeader DecodeImageHeader(const uint8_t (&in)[kImageHeaderSize]) {
    velta::ByteReader r(in, kImageHeaderSize);
    ImageHeader h;
    h.sourceName = r.text(kImageSourceNameOffset, kImageSourceNameSize - 1);
    h.method = r.le32(kImageMethodOffset);
    h.tracksPerCylinder = r.le32(kImageTracksOffset);
    h.sliceCount = r.le32(kImageSliceCountOffset);
    h.totalBlocks = r.le32(kImageTotalBlocksOffset);
    for (uint32_t i = 0; i < kImageMaxSlices; ++i) h.blocksInSlice[i] = r.le32(kImageSliceTableOffset + 4 * i);
    return h;
}

namespace {

// The source name as the writer leaves it: some text without control bytes, then zeros to the field's end.
bool IsWrittenSourceName(const uint8_t (&raw)[kImageHeaderSize]) {
    size_t n = 0;
    while (n < kImageSourceNameSize && raw[kImageSourceNameOffset + n] != 0) {
        const uint8_t c = raw[kImageSourceNameOffset + n];
        if (c < 0x20 || c == 0x7F) return false;
        ++n;
    }
    if (n == 0) return false;
    for (size_t i = n; i < kImageSourceNameSize; ++i) {
        if (raw[kImageSourceNameOffset + i] != 0) return false;
    }
    return true;
}

}  // namespace

bool IsImageIndexLayout(const uint8_t (&raw)[kImageHeaderSize], uint64_t indexFileBytes) {
    const ImageHeader header = DecodeImageHeader(raw);
    constexpr uint32_t kLastMethod = 3;  // 0 stored, 1 bzip2, 2 zlib, 3 LZMA
    if (header.method > kLastMethod || header.sliceCount == 0 || header.sliceCount > kImageMaxSlices) return false;
    uint64_t blocks = 0;
    for (uint32_t i = 0; i < header.sliceCount; ++i) blocks += header.blocksInSlice[i];
    // A run that was cut off has no total yet (or, from earlier writers, holds more entries than its header counts).
    if (blocks == 0 || (header.totalBlocks != 0 && blocks != header.totalBlocks)) return false;
    const uint64_t counted = kImageHeaderSize + 4ull * blocks;
    if (indexFileBytes >= counted) return (indexFileBytes - counted) % 4 == 0;
    // Unbounded by length, boot code could pass the counts: a short file must also keep the name field as written.
    return indexFileBytes >= kImageHeaderSize && IsWrittenSourceName(raw);
}

namespace {

// Only a "." of the file's own name counts: one in a folder name would put the slices in another folder.
size_t NameDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

}  // namespace

bool MakeSliceListPath(const std::string& indexPath, std::string& out) {
    const size_t dot = NameDot(indexPath);
    if (dot == std::string::npos) return false;
    out = indexPath.substr(0, dot + 1) + "edp";
    return true;
}

std::string MakeSlicePath(const std::string& indexPath, uint32_t slice) {
    const std::string suffix = "part" + std::to_string(slice) + ".edf";
    const size_t dot = NameDot(indexPath);
    if (dot == std::string::npos) return indexPath + "." + suffix;
    return indexPath.substr(0, dot + 1) + suffix;
}

std::string FullImagePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    // Only "." parts are dropped: taking ".." away by the text would be wrong past a symbolic link.
    std::filesystem::path out;
    for (const std::filesystem::path& part : absolute) {
        if (part != ".") out /= part;
    }
    return out.string();
}

std::string ListedSlicePath(const std::string& indexPath, const std::string& listed) {
    if (listed.empty() || listed[0] == '/') return listed;
    const size_t slash = indexPath.rfind('/');
    if (slash == std::string::npos) return listed;
    return indexPath.substr(0, slash + 1) + listed;
}
