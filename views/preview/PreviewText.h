// What the Text and Hex tabs show: the hex lines, the text line index and the text lines, as plain functions of
// the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velta::views {

inline constexpr uint32_t kHexBytesPerLine = 16;
inline constexpr uint32_t kTextLineMaxBytes = 160;
inline constexpr int kIndexProgressSteps = 20;

// The header line of a hex page.
std::string HexHeaderLine();
// One hex line at offset: a full line of 16 bytes, or the last line of the file (count bytes, the missing cells
// filled), then the character column.
std::string HexLine(uint32_t offset, const uint8_t* bytes, uint32_t count, bool lastLine);
// The hex line count of a file.
uint32_t HexLineCount(uint32_t fileSize);

// Points data at the bytes from offset on and answers how many there are; 0 stops the index there.
using ReadBytes = std::function<size_t(uint32_t offset, const uint8_t*& data)>;
// Called with each new progress step (1 to 20) while the index is built.
using IndexProgress = std::function<void(int step)>;

// The start of every line and, last, the file size: a line ends after a line feed or at its length limit, one
// byte earlier when the cut would split a double-byte character.
std::vector<uint32_t> BuildLineIndex(uint32_t fileSize, const ReadBytes& read, const IndexProgress& progress = {});
// One text line: at most 160 bytes, control bytes as spaces, then a tab and CR LF.
std::string TextLine(const uint8_t* bytes, size_t count);

// The first line a page shows when it asks for first with visible lines of count: never past the last page.
uint32_t PageFirstLine(uint32_t first, uint32_t visible, uint32_t count);

}  // namespace velta::views
