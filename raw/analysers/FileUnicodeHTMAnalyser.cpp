// UTF-16 HTML: the byte-order mark and "<", the root tag within the first sector, then a scan of 16-bit units for
// the closing root tag and its line end, a zero unit, another byte-order mark or the device's end.
#include "FileUnicodeHTMAnalyser.h"

#include <string_view>

#include "platform/AsciiCase.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kMarkAndTag[4] = {0xFF, 0xFE, '<', 0};
constexpr std::string_view kRootTag = "<HTML>";
constexpr std::string_view kClosingRootTag = "</HTML>";
constexpr size_t kFirstTag = 2;        // right after the byte-order mark
constexpr size_t kDeclarationMark = 4;  // "<!" of a document type or comment
constexpr size_t kLastRootTag = 498;
constexpr uint64_t kScanStart = 14;
constexpr uint64_t kScanLimit = 0x100000;
constexpr uint64_t kClosingTagBytes = 14;
constexpr uint32_t kUnitBytes = 2;
constexpr uint16_t kByteOrderMark = 0xFEFF, kNotACharacter = 0xFFFF;
constexpr uint64_t kPumpEvery = 10;

// The ASCII text as UTF-16 units at offset, ASCII case ignored: units are compared as 16-bit values, so a unit
// above 0x7F never matches a letter.
bool Utf16MatchesIgnoringCase(velta::ByteReader& r, size_t offset, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t unit = r.le16(offset + 2 * i);
        if (!r.ok() || unit > 0x7F) return false;
        if (velta::FoldAsciiUpper(static_cast<char>(unit)) != velta::FoldAsciiUpper(text[i])) return false;
    }
    return true;
}

}  // namespace

bool IsUtf16HtmlStart(std::span<const uint8_t> bytes) {
    return BytesMatchExactly(bytes, 0, std::string_view(reinterpret_cast<const char*>(kMarkAndTag), sizeof kMarkAndTag));
}

bool FileUnicodeHTMAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsUtf16HtmlStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileUnicodeHTMAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) { return MeasureUtf16Html(hit, device); }

bool MeasureUtf16Html(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    if (!Utf16MatchesIgnoringCase(*head, kFirstTag, kRootTag) && head->le16(kDeclarationMark) != '!') return false;
    bool rooted = false;
    for (size_t at = kFirstTag; at <= kLastRootTag && !rooted; at += 2) rooted = Utf16MatchesIgnoringCase(*head, at, kRootTag);
    if (!rooted) return false;

    uint64_t pos = kScanStart;
    for (uint64_t steps = 0; pos <= kScanLimit; pos += 2, ++steps) {
        if (steps % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> at = reader.GetAt(pos);
        if (!at) {
            // The device's own end ends the file; the end of the scan's ring leaves it unmeasured.
            if (!reader.PastDeviceEnd(pos)) return false;
            hit.size = pos;
            return true;
        }
        const uint16_t unit = at->le16(0);
        if (unit == '<' && Utf16MatchesIgnoringCase(*at, 0, kClosingRootTag)) {
            // With the line end a writer puts after it; one that may go on in unread sectors is told later.
            const LineEnd lineEnd = LineEndAt(reader, pos + kClosingTagBytes, kUnitBytes);
            if (lineEnd.cut) return false;
            hit.size = pos + kClosingTagBytes + lineEnd.bytes;
            return true;
        }
        if (unit == 0 || unit == kByteOrderMark || unit == kNotACharacter) {
            hit.size = pos;
            return true;
        }
    }
    hit.size = pos;
    return true;
}
