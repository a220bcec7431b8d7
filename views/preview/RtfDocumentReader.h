// An RTF reader for previews: the text with its paragraph breaks, tabs and character looks (bold, italic,
// underline, size, colour), everything else of the format skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velta::views {

struct RtfRun {
    std::string text;  // UTF-8; "\n" ends a paragraph, U+2028 is a line break inside one
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;      // \fs, 0 for the default size
    bool hasColour = false;  // \cf named an entry of the colour table
    uint32_t colour = 0;     // 0xRRGGBB

    bool SameLook(const RtfRun& o) const {
        return bold == o.bold && italic == o.italic && underline == o.underline && halfPoints == o.halfPoints &&
               hasColour == o.hasColour && colour == o.colour;
    }
};

struct RtfDocument {
    std::vector<RtfRun> runs;
    std::string PlainText() const;
};

class RtfDocumentReader {
public:
    // Groups deeper than this keep the look of the group at the limit; nothing recurses.
    static constexpr size_t kMaxGroupDepth = 512;

    RtfDocument Read(const uint8_t* data, size_t size);
    RtfDocument Read(const std::string& bytes) {
        return Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

}  // namespace velta::views
