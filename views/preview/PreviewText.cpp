// The hex and text page formats and the text line index.
#include "views/preview/PreviewText.h"

#include <cstdio>

namespace velta::views {
namespace {

// Formats file bytes as hex and text lines and finds where the text lines start. BuildLineIndex
// pulls the bytes through its read callback chunk by chunk and returns offsets, so two
// neighbouring entries bound one line.
constexpr uint8_t kFirstShownByte = 0x1E;  // bytes below are control characters

}  // namespace

std::string HexHeaderLine() { return "Offset  \t\t\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\tA\tB\tC\tD\tE\tF\r\n"; }

std::string HexLine(uint32_t offset, const uint8_t* bytes, uint32_t count, bool lastLine) {
    if (count > kHexBytesPerLine) count = kHexBytesPerLine;
    char cell[16];
    std::snprintf(cell, sizeof cell, "%08X\t\t", offset);
    std::string line = cell;
    for (uint32_t i = 0; i < count; ++i) {
        // A full line has no tab after its last byte; a last line has one after each.
        std::snprintf(cell, sizeof cell, (lastLine || i + 1 < count) ? "%02X\t" : "%02X", bytes[i]);
        line += cell;
    }
    if (lastLine) {
        // Blank cells keep 16 tabs before the character column, however few bytes the last line
        // has.
        for (uint32_t i = count; i < kHexBytesPerLine; ++i) line += " \t";
    }
    line += "\t\t";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        line += b < kFirstShownByte ? '.' : static_cast<char>(b);
    }
    line += "\t\r\n";
    return line;
}

// Adding the remainder's line separately avoids the overflow that rounding up by 15 could cause
// near the 32-bit limit.
uint32_t HexLineCount(uint32_t fileSize) { return fileSize / kHexBytesPerLine + (fileSize % kHexBytesPerLine != 0 ? 1 : 0); }

std::vector<uint32_t> BuildLineIndex(uint32_t fileSize, const ReadBytes& read, const IndexProgress& progress) {
    std::vector<uint32_t> index{0};
    uint32_t lastCut = 0;
    uint32_t highRun = 0;
    uint32_t next = 1;
    // Zero for files under 20 bytes, which then report no progress and never divide by it.
    const uint32_t stepBytes = fileSize / kIndexProgressSteps;
    int shown = 0;
    const uint8_t* chunk = nullptr;
    uint32_t chunkStart = 0;
    size_t chunkBytes = 0;
    // The last byte is not examined, so a line feed there opens no empty line. The test for 0
    // keeps fileSize - 1 from wrapping.
    for (uint32_t i = 0; fileSize > 0 && i < fileSize - 1; ++i) {
        if (stepBytes != 0 && progress) {
            const int step = static_cast<int>(i / stepBytes);
            if (step > shown) {
                shown = step;
                progress(step);
            }
        }
        // Also true when the step back below has moved i in front of the chunk.
        if (chunk == nullptr || i < chunkStart || i - chunkStart >= chunkBytes) {
            chunkBytes = read(i, chunk);
            chunkStart = i;
            if (chunkBytes == 0 || chunk == nullptr) break;
        }
        const uint8_t b = chunk[i - chunkStart];
        highRun = b >= 0x80 ? highRun + 1 : 0;
        // Without line feeds the first cut falls at i = 159 and records 160; lastCut is then 159,
        // so the next falls at i = 318 and records 319.
        if (i - lastCut + 1 == kTextLineMaxBytes) {
            // High bytes are taken in pairs, so an odd run means a pair is still open. At i = 159
            // this records 159, and the loop visits byte 159 again, which is why highRun drops
            // too.
            if (highRun % 2 == 1) {
                // Byte i opens a double-byte character: it starts the next line instead.
                --i;
                --next;
                --highRun;
            }
            lastCut = i;
            index.push_back(next);
        } else if (b == '\n') {
            lastCut = i;
            index.push_back(next);
        }
        // The offset just after the coming byte, which is what a cut there records.
        next = i + 1 + 1;
    }
    // Closes the last line, also after a failed read; an empty file keeps its single 0.
    if (index.back() < fileSize) index.push_back(fileSize);
    return index;
}

std::string TextLine(const uint8_t* bytes, size_t count) {
    // However the index ended, a line never shows more than its limit.
    if (count > kTextLineMaxBytes) count = kTextLineMaxBytes;
    std::string line;
    line.reserve(count + 3);
    for (size_t i = 0; i < count; ++i) line += bytes[i] < kFirstShownByte ? ' ' : static_cast<char>(bytes[i]);
    line += "\t\r\n";
    return line;
}

uint32_t PageFirstLine(uint32_t first, uint32_t visible, uint32_t count) {
    // With 100 lines and 30 visible, asking for 90 gives 70. The 64-bit sum cannot wrap.
    if (uint64_t{first} + visible > count) return count > visible ? count - visible : 0;
    return first;
}

}  // namespace velta::views
