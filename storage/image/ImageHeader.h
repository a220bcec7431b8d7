// The 512-byte header of an ".edi" index file and the names of an image's slice list and slices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kImageHeaderSize = 512;
constexpr size_t kImageSourceNameOffset = 0;
constexpr size_t kImageSourceNameSize = 260;
constexpr size_t kImageMethodOffset = 260;
constexpr size_t kImageTracksOffset = 264;
constexpr size_t kImageSliceCountOffset = 268;
constexpr size_t kImageTotalBlocksOffset = 272;
constexpr size_t kImageSliceTableOffset = 276;
constexpr uint32_t kImageMaxSlices = 59;
static_assert(kImageSliceTableOffset + 4 * kImageMaxSlices == kImageHeaderSize, "the slice table ends the header");

constexpr uint32_t kImageBlockSectors = 256;
constexpr uint32_t kImageBlockBytes = kImageBlockSectors * 512;
// Room for one stored block: a compressor may exceed the raw size by a little before giving up.
constexpr uint32_t kImageStoredBlockRoom = 131334;
constexpr uint32_t kImageSliceLead = 512;  // unwritten bytes before a slice's first block
constexpr uint32_t kImageDictionarySize = 0x800000;
constexpr uint32_t kImageDefaultTracks = 255;
// Slice sizes (sectors) whose byte offsets fit a u32 and whose slices always hold at least one block.
constexpr uint32_t kImageMinSliceSectors = (kImageStoredBlockRoom + kImageSliceLead) / 512 + 1;
constexpr uint32_t kImageMaxSliceSectors = 0x7FFFF8;

struct ImageHeader {
    std::string sourceName;  // at most 259 bytes are kept
    uint32_t method = 0;
    uint32_t tracksPerCylinder = kImageDefaultTracks;
    uint32_t sliceCount = 0;
    uint32_t totalBlocks = 0;
    std::array<uint32_t, kImageMaxSlices> blocksInSlice{};
};

void EncodeImageHeader(const ImageHeader& header, uint8_t (&out)[kImageHeaderSize]);
ImageHeader DecodeImageHeader(const uint8_t (&in)[kImageHeaderSize]);
// Whether a file of indexFileBytes with this raw header is laid out as an index: a known method, slices that hold
// some blocks and as many as the total (none while the run is not finished), and one entry a block after the header
// (more when the run that wrote it was cut off). A file cut short of its entries (damage) is one only when its source
// name reads as the writer leaves it. The header has no signature; a raw disk almost never matches all of that.
bool IsImageIndexLayout(const uint8_t (&raw)[kImageHeaderSize], uint64_t indexFileBytes);

// P up to and including its last ".", then "edp"; false when P has no ".".
bool MakeSliceListPath(const std::string& indexPath, std::string& out);
// P with what follows its last "." replaced by "part<N>.edf", or P + ".part<N>.edf" when it has none.
std::string MakeSlicePath(const std::string& indexPath, uint32_t slice);
// The path as the process names it from any folder: relative paths are taken against the current folder.
std::string FullImagePath(const std::string& path);
// Where a slice named by a line of the slice list lies: a full path as it stands, a relative one against the folder of
// the index (the image's own folder, never the current one); empty for an empty line.
std::string ListedSlicePath(const std::string& indexPath, const std::string& listed);
