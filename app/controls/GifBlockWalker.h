// Walks the blocks of a GIF file and cuts it into standalone one-frame GIFs; every read is bounded by the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class GifBlock { ApplicationExt, Comment, ControlExt, PlainText, Image, Trailer, Unknown };

struct GifFrameInfo {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = -1;    // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;  // 0 to 7
};

class GifBlockWalker {
public:
    GifBlockWalker(const uint8_t* data, size_t size);

    // The signature is GIF87a or GIF89a and the logical screen and its colour table lie within the data.
    bool IsGif() const { return m_isGif; }
    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    size_t GlobalTableSize() const { return m_globalTable; }
    // Back to the first block after the header and the global colour table.
    void Rewind() { m_offset = m_start; }

    GifBlock GetBlockKind() const;
    // The whole block's length in bytes; 0 for an unrecognised block or one that runs past the end of the data.
    size_t GetBlockLength() const;
    // Passes one frame; false at the trailer, at an unrecognised block or at a truncated one.
    bool SkipFrame();
    // Passes one frame and builds it as a standalone GIF: the first 13 bytes and the global colour table, the frame's
    // bytes from its control extension to the end of its image, and the trailer.
    bool ExtractFrame(std::vector<uint8_t>& gif, GifFrameInfo& info);

private:
    bool WalkFrame(size_t& frameStart, size_t& frameEnd, GifFrameInfo* info);
    bool Skip();
    size_t SubBlocks(size_t at) const;
    unsigned U8(size_t at) const { return at < m_size ? m_data[at] : 0u; }
    unsigned Le16(size_t at) const { return U8(at) | (U8(at + 1) << 8); }

    const uint8_t* m_data;
    size_t m_size;
    bool m_isGif = false;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    size_t m_globalTable = 0;
    size_t m_start = 0;
    size_t m_offset = 0;
};
