// GIF block kinds and lengths after the GIF89a layout: extensions introduced by "!", images by ",", the trailer ";".
#include "GifBlockWalker.h"

#include <cstring>

namespace {

// Finds frame boundaries in a GIF held in memory and copies single frames out as complete GIFs.
// The constructor checks the header and puts m_offset on the first block; GetBlockKind and
// GetBlockLength inspect the block there without moving, and Skip steps over it. WalkFrame chains
// these into one frame for both SkipFrame and ExtractFrame, which therefore share one cursor until
// Rewind. The data is not copied and must outlive the walker.
constexpr size_t kHeaderSize = 13;           // signature, logical screen descriptor
constexpr size_t kScreenWidthOffset = 6;
constexpr size_t kScreenHeightOffset = 8;
constexpr size_t kScreenPackedOffset = 10;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kLabelPlainText = 0x01;
constexpr uint8_t kLabelControl = 0xF9;
constexpr uint8_t kLabelComment = 0xFE;
constexpr uint8_t kLabelApplication = 0xFF;
constexpr size_t kApplicationHead = 14;  // introducer, label, block size 11, eleven bytes
constexpr size_t kCommentHead = 2;
constexpr size_t kControlLength = 8;
constexpr size_t kPlainTextHead = 15;    // introducer, label, block size 12, twelve bytes
constexpr size_t kImageDescriptorSize = 10;
constexpr size_t kImageHead = 11;        // descriptor and the LZW code size byte
constexpr size_t kControlPackedOffset = 3;
constexpr size_t kControlDelayOffset = 4;

// Bit 7 tells whether a table is present, the low three bits its size: 0x91 gives 3 * 2^2 = 12
// bytes, 0xF7 gives 768, 0x77 gives 0.
size_t ColourTableSize(unsigned packed) { return (packed & 0x80u) ? 3u * (1u << ((packed & 7u) + 1u)) : 0u; }

}  // namespace

// Null data counts as size 0. Each early return leaves m_isGif false, which makes WalkFrame refuse
// to start.
GifBlockWalker::GifBlockWalker(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {
    if (m_size < kHeaderSize) return;
    if (std::memcmp(m_data, "GIF87a", 6) != 0 && std::memcmp(m_data, "GIF89a", 6) != 0) return;
    m_screenWidth = static_cast<int>(Le16(kScreenWidthOffset));
    m_screenHeight = static_cast<int>(Le16(kScreenHeightOffset));
    m_globalTable = ColourTableSize(U8(kScreenPackedOffset));
    if (kHeaderSize + m_globalTable > m_size) return;
    // m_start is both the place Rewind returns to and the length of the prefix ExtractFrame
    // copies.
    m_start = m_offset = kHeaderSize + m_globalTable;
    m_isGif = true;
}

GifBlock GifBlockWalker::GetBlockKind() const {
    if (m_offset >= m_size) return GifBlock::Unknown;
    switch (m_data[m_offset]) {
    case kExtensionIntroducer:
        if (m_offset + 1 >= m_size) return GifBlock::Unknown;
        switch (m_data[m_offset + 1]) {
        case kLabelPlainText: return GifBlock::PlainText;
        case kLabelControl: return GifBlock::ControlExt;
        case kLabelComment: return GifBlock::Comment;
        case kLabelApplication: return GifBlock::ApplicationExt;
        default: return GifBlock::Unknown;
        }
    case kImageSeparator: return GifBlock::Image;
    case kTrailer: return GifBlock::Trailer;
    default: return GifBlock::Unknown;
    }
}

// Adds up size-prefixed chunks including the terminating zero: 02 AA BB 00 gives 4. A complete
// chain is at least 1 long, so 0 can stand for failure.
size_t GifBlockWalker::SubBlocks(size_t at) const {
    size_t length = 0;
    while (at + length < m_size) {
        const size_t n = m_data[at + length];
        length += n + 1;
        if (n == 0) return length;
    }
    return 0;  // ran past the end before the terminating zero-size block
}

size_t GifBlockWalker::GetBlockLength() const {
    size_t head = 0;
    switch (GetBlockKind()) {
    case GifBlock::ApplicationExt: head = kApplicationHead; break;
    case GifBlock::Comment: head = kCommentHead; break;
    case GifBlock::ControlExt: return m_offset + kControlLength <= m_size ? kControlLength : 0;
    case GifBlock::PlainText: head = kPlainTextHead; break;
    case GifBlock::Trailer: return 1;
    case GifBlock::Image:
        if (m_offset + kImageDescriptorSize > m_size) return 0;
        // The local colour table lies between the descriptor and the code size byte; adding its
        // size to kImageHead lands on the first sub-block.
        head = kImageHead + ColourTableSize(U8(m_offset + 9));
        break;
    case GifBlock::Unknown: return 0;
    }
    if (m_offset + head >= m_size) return 0;
    const size_t sub = SubBlocks(m_offset + head);
    if (sub == 0) return 0;
    return head + sub;
}

bool GifBlockWalker::Skip() {
    const size_t length = GetBlockLength();
    // Refusing a zero length keeps the loops in WalkFrame from spinning on one block.
    if (length == 0 || m_offset + length > m_size) return false;
    m_offset += length;
    return true;
}

// Passes leading application and comment blocks, then takes an optional control extension and
// requires an image or plain text block. Comments before frameStart are left out of the frame,
// while those between the control extension and the image stay in. On failure the cursor stays
// where the walk stopped; it is not put back.
bool GifBlockWalker::WalkFrame(size_t& frameStart, size_t& frameEnd, GifFrameInfo* info) {
    if (!m_isGif) return false;
    GifBlock kind = GetBlockKind();
    while (kind == GifBlock::ApplicationExt || kind == GifBlock::Comment) {
        if (!Skip()) return false;
        kind = GetBlockKind();
    }
    if (kind != GifBlock::ControlExt && kind != GifBlock::Image && kind != GifBlock::PlainText) return false;
    frameStart = m_offset;
    if (kind == GifBlock::ControlExt) {
        // Checked before the fields are read, because U8 returns 0 past the end and a cut-off
        // block would look like real values.
        if (GetBlockLength() == 0) return false;
        if (info != nullptr) {
            info->delay = static_cast<int>(Le16(m_offset + kControlDelayOffset));
            // Disposal sits in bits 2 to 4: a packed byte of 0x09 gives 2.
            info->disposal = static_cast<int>((U8(m_offset + kControlPackedOffset) >> 2) & 7u);
        }
        if (!Skip()) return false;
        kind = GetBlockKind();
        while (kind == GifBlock::ApplicationExt || kind == GifBlock::Comment) {
            if (!Skip()) return false;
            kind = GetBlockKind();
        }
        if (kind != GifBlock::Image && kind != GifBlock::PlainText) return false;
    }
    // A plain text block leaves the rectangle in info as it was.
    if (kind == GifBlock::Image && info != nullptr && m_offset + kImageDescriptorSize <= m_size) {
        info->left = static_cast<int>(Le16(m_offset + 1));
        info->top = static_cast<int>(Le16(m_offset + 3));
        info->width = static_cast<int>(Le16(m_offset + 5));
        info->height = static_cast<int>(Le16(m_offset + 7));
    }
    if (!Skip()) return false;
    frameEnd = m_offset;
    return true;
}

bool GifBlockWalker::SkipFrame() {
    size_t start = 0;
    size_t end = 0;
    return WalkFrame(start, end, nullptr);
}

bool GifBlockWalker::ExtractFrame(std::vector<uint8_t>& gif, GifFrameInfo& info) {
    size_t start = 0;
    size_t end = 0;
    // Cleared first so nothing carries over from an earlier frame. On failure gif is left
    // untouched, but info may already be partly filled.
    info = GifFrameInfo{};
    if (!WalkFrame(start, end, &info)) return false;
    gif.clear();
    gif.reserve(m_start + (end - start) + 1);
    // The copied prefix keeps the full logical screen, so the frame's offsets still apply. With a
    // 781 byte prefix and a 500 byte frame the result is 1282 bytes.
    gif.insert(gif.end(), m_data, m_data + m_start);
    gif.insert(gif.end(), m_data + start, m_data + end);
    gif.push_back(kTrailer);
    return true;
}
