// DXF: "999" comment pairs, if any, then group code 0 "SECTION" and group code 2 "HEADER"; the last line is "EOF".
// Writers end lines with CR LF or LF (one kind a file) and right-align group codes with spaces or not at all.
#include "FileDXFAnalyser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr size_t kMaxCodeIndent = 2;  // group codes right-aligned in three columns
constexpr size_t kMaxCodeDigits = 3;
constexpr int kCommentCode = 999, kStructureCode = 0, kNameCode = 2;
constexpr std::string_view kSection = "SECTION", kHeader = "HEADER", kEndOfFile = "EOF";

// The lines of the first sector, each ended as the first one is.
class Lines {
public:
    explicit Lines(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // The next line without its end; none when no line end of the file's kind closes it within the bytes.
    std::optional<std::string_view> Next() {
        const uint8_t* start = m_bytes.data() + m_at;
        const void* lf = std::memchr(start, '\n', m_bytes.size() - m_at);
        if (lf == nullptr) return std::nullopt;
        size_t length = static_cast<size_t>(static_cast<const uint8_t*>(lf) - start);
        const bool crLf = length > 0 && start[length - 1] == '\r';
        if (m_end.empty()) m_end = crLf ? "\r\n" : "\n";
        if (crLf != (m_end.size() == 2)) return std::nullopt;
        m_at += length + 1;
        if (crLf) --length;
        return std::string_view(reinterpret_cast<const char*>(start), length);
    }

    std::string_view LineEnd() const { return m_end; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    std::string_view m_end;
};

// A group code line: up to two spaces, then one to three digits.
std::optional<int> GroupCode(std::string_view line) {
    const size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string_view digits = line.substr(indent);
    if (indent > kMaxCodeIndent || digits.empty() || digits.size() > kMaxCodeDigits) return std::nullopt;
    int code = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

// A comment is text: no control characters but tabs.
bool IsCommentText(std::string_view line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    }
    return true;
}

// The line end of a drawing whose first lines are its comments and the start of its header section; none when the
// bytes do not begin so.
std::optional<std::string_view> DxfLineEnd(std::span<const uint8_t> bytes) {
    Lines lines(bytes);
    // Every pair takes at least four bytes of the sector, so the comments end with it.
    for (;;) {
        const std::optional<std::string_view> code = lines.Next();
        const std::optional<std::string_view> value = code ? lines.Next() : std::nullopt;
        if (!value) return std::nullopt;
        const std::optional<int> number = GroupCode(*code);
        if (number == kCommentCode && IsCommentText(*value)) continue;
        if (number != kStructureCode || *value != kSection) return std::nullopt;
        break;
    }
    const std::optional<std::string_view> code = lines.Next();
    const std::optional<std::string_view> value = code ? lines.Next() : std::nullopt;
    if (!value || GroupCode(*code) != kNameCode || *value != kHeader) return std::nullopt;
    return lines.LineEnd();
}

}  // namespace

bool FileDXFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!DxfLineEnd(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

// The "EOF" line, ended as the file's first line; a drawing without it gets the length the search gives at the
// settings' limit.
bool FileDXFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    std::optional<std::string_view> lineEnd;
    {
        SectorWindowReader reader(device, hit.startSector);
        const std::span<const uint8_t> head = reader.GetSpan(0);
        if (head.size() < kSectorSize) return false;
        lineEnd = DxfLineEnd(head.first(kSectorSize));
    }
    if (!lineEnd) return false;
    // A whole line: a text that merely ends in "EOF" does not end the drawing.
    const std::string end = std::string(*lineEnd) + std::string(kEndOfFile) + std::string(*lineEnd);
    EndMarker marker{};
    marker.length = static_cast<uint32_t>(end.size());
    std::memcpy(marker.text, end.data(), end.size());
    return FindEndMarker(hit, device, marker);
}
