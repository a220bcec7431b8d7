// RTF: groups on an explicit stack, control words and symbols, hexadecimal bytes in the document's code page,
// Unicode escapes with their fallback characters, and the destinations a preview does not show skipped whole.
#include "views/preview/RtfDocumentReader.h"

#include <array>
#include <string_view>

#include "platform/Utf16.h"

namespace velta::views {
namespace {

// Turns RTF bytes into runs of UTF-8 text, each run with one look. Parser walks the input once
// with m_at and sorts bytes into braces, control words and characters. Word and ControlSymbol
// change the state on top of m_stack or pass characters to Emit, which drops them in skipped
// groups and otherwise appends to the last run. A colour table must come before the words that use
// it, because SetColour looks the index up at once. Malformed input does not stop the parse; what
// was gathered is returned.
constexpr size_t kMaxWordLength = 32;
// Ten digits fit easily in the 64-bit param, which is clamped to 32 bits afterwards.
constexpr int kMaxDigits = 10;
constexpr uint32_t kLineSeparator = 0x2028;
constexpr uint32_t kReplacement = 0xFFFD;

// Windows-1252's characters for 0x80 to 0x9F (0 where it has none); every other byte is Latin-1.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

uint32_t CodePageChar(uint8_t b) {
    // Byte 0x93 is index 19 and gives U+201C; 0x81 has no character and gives U+FFFD.
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : kReplacement;
    return b;
}

// Destinations whose text is not part of what the document shows.
bool IsSkippedDestination(std::string_view w) {
    static constexpr std::string_view kSkipped[] = {
        "fonttbl",   "stylesheet", "info",      "pict",          "object",      "themedata", "colorschememapping",
        "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl", "filetbl", "revtbl",
        "generator", "xmlnstbl",  "fldinst",   "header",        "footer",      "headerl",   "headerr", "headerf",
        "footerl",   "footerr",   "footerf",   "footnote",      "bkmkstart",   "bkmkend",   "nonshppict", "shppict",
        "userprops", "docvar",    "mmathPr",   "pgdsctbl",
    };
    for (std::string_view s : kSkipped) {
        if (w == s) return true;
    }
    return false;
}

// What a brace group may change and its end restores: OpenGroup pushes a copy of the state and
// CloseGroup drops it, so looks and skipping reach inner groups but never leak out.
struct GroupState {
    RtfRun look;
    bool skip = false;
    bool colourTable = false;
    int unicodeSkip = 1;  // \uc: fallback characters after each \u
};

class Parser {
public:
    // The bottom state stands for the document outside any group, so State() has an element from
    // the start.
    Parser(const uint8_t* data, size_t size) : m_data(data), m_size(size) { m_stack.push_back({}); }

    RtfDocument Run() {
        while (m_at < m_size) {
            const uint8_t c = m_data[m_at++];
            switch (c) {
            case '{': OpenGroup(); break;
            case '}': CloseGroup(); break;
            case '\\': ControlWord(); break;
            case '\r':
            case '\n': break;
            default: Char(c); break;
            }
        }
        // The document is moved out, so a parser serves for one Run.
        return std::move(m_doc);
    }

private:
    GroupState& State() { return m_stack.back(); }

    void OpenGroup() {
        // Groups past the limit are only counted and their content falls under the deepest kept
        // state. CloseGroup counts them off first, which keeps the remaining braces paired.
        if (m_stack.size() >= RtfDocumentReader::kMaxGroupDepth) {
            ++m_overflow;
            return;
        }
        GroupState copy = State();
        copy.colourTable = false;
        m_stack.push_back(copy);
        m_groupStart = true;
    }

    void CloseGroup() {
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        // A surplus closing brace must not remove the bottom state.
        if (m_stack.size() > 1) m_stack.pop_back();
        // Fallback characters still owed do not reach beyond the group's end.
        m_pendingSkip = 0;
    }

    // A fallback character of \u, or a plain character of the text.
    bool TakenByUnicodeFallback() {
        if (m_pendingSkip <= 0) return false;
        --m_pendingSkip;
        return true;
    }

    void Char(uint8_t c) {
        m_groupStart = false;
        // Comes before the skip and colour checks, so fallbacks are counted off in those groups
        // too.
        if (TakenByUnicodeFallback()) return;
        GroupState& s = State();
        if (s.colourTable) {
            if (c == ';') {
                // A semicolon ends an entry. The table ";\red255\green0\blue0;" yields an unset
                // entry 0 and 0xFF0000 as entry 1.
                m_colours.push_back(m_colourSet ? m_colour : 0);
                m_colourIndexValid.push_back(m_colourSet);
                m_colour = 0;
                m_colourSet = false;
            }
            return;
        }
        if (s.skip) return;
        Emit(CodePageChar(c));
    }

    void Emit(uint32_t cp) {
        GroupState& s = State();
        if (s.skip || s.colourTable) return;
        // Text of an unchanged look joins the last run, even when groups opened or closed in
        // between.
        if (m_doc.runs.empty() || !m_doc.runs.back().SameLook(s.look)) {
            RtfRun run = s.look;
            run.text.clear();
            m_doc.runs.push_back(std::move(run));
        }
        AppendUtf8(m_doc.runs.back().text, cp);
    }

    void EmitUnicode(int32_t value) {
        // Values above 32767 are written as negative numbers: -10179 becomes 0xD83D.
        uint32_t u = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        if (u >= 0xD800 && u <= 0xDBFF) {
            m_highSurrogate = u;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (m_highSurrogate == 0) {
                Emit(kReplacement);
                return;
            }
            // Joins the two halves: 0xD83D kept from the previous escape and 0xDE00 now give
            // U+1F600.
            u = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (u - 0xDC00);
        } else if (m_highSurrogate != 0) {
            // The kept high half found no partner, so it shows as a replacement before the new
            // character.
            Emit(kReplacement);
        }
        m_highSurrogate = 0;
        // A zero is replaced too, so this path puts no NUL into the text.
        Emit(u == 0 ? kReplacement : u);
    }

    static bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static int HexValue(uint8_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Starts after the backslash. For "\fs24 Hi" it passes on the word fs with 24 and leaves m_at
    // at the H.
    void ControlWord() {
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        if (m_at >= m_size) return;
        const uint8_t c = m_data[m_at];
        if (!IsLetter(c)) {
            ++m_at;
            ControlSymbol(c, groupStart);
            return;
        }
        std::string word;
        while (m_at < m_size && IsLetter(m_data[m_at])) {
            // Letters past the limit are still consumed, or they would show up as text.
            if (word.size() < kMaxWordLength) word += static_cast<char>(m_data[m_at]);
            ++m_at;
        }
        bool hasParam = false;
        bool negative = false;
        int64_t param = 0;
        if (m_at < m_size && m_data[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        int digits = 0;
        while (m_at < m_size && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
            if (digits < kMaxDigits) param = param * 10 + (m_data[m_at] - '0');
            ++digits;
            ++m_at;
            hasParam = true;
        }
        if (negative) param = -param;
        if (param > INT32_MAX) param = INT32_MAX;
        if (param < INT32_MIN) param = INT32_MIN;
        // Just one space belongs to the control word; a second one is text.
        if (m_at < m_size && m_data[m_at] == ' ') ++m_at;
        Word(word, hasParam, static_cast<int32_t>(param), groupStart);
    }

    void ControlSymbol(uint8_t c, bool groupStart) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (!TakenByUnicodeFallback()) Emit(c);
            return;
        case '\'': {
            if (m_at + 2 > m_size) {
                // Too few bytes are left for two digits, so the parse ends here.
                m_at = m_size;
                return;
            }
            const int hi = HexValue(m_data[m_at]);
            const int lo = HexValue(m_data[m_at + 1]);
            // Both bytes are consumed even when they are not hex digits.
            m_at += 2;
            if (hi < 0 || lo < 0) return;
            if (TakenByUnicodeFallback()) return;
            Emit(CodePageChar(static_cast<uint8_t>(hi * 16 + lo)));
            return;
        }
        case '*':
            // Marks an optional destination. All of these are skipped, whatever word follows, but
            // only when the symbol comes first in its group.
            if (groupStart) State().skip = true;
            return;
        case '~':
            if (!TakenByUnicodeFallback()) Emit(0x00A0);
            return;
        case '_':
            if (!TakenByUnicodeFallback()) Emit(0x2011);
            return;
        case '\r':
        case '\n':
            if (!TakenByUnicodeFallback()) Emit('\n');
            return;
        default: return;  // \- and the rest show nothing
        }
    }

    void Word(const std::string& w, bool hasParam, int32_t n, bool groupStart) {
        // The reference stays valid because nothing below pushes or pops m_stack.
        GroupState& s = State();
        // Handled before everything else, so it also works in skipped groups, where braces or
        // backslashes in the data would otherwise upset the nesting. ControlWord has already eaten
        // the delimiting space, so the count starts at the first data byte.
        if (w == "bin") {
            // Binary data: skipped by its length, bounded by what is left.
            const size_t skip = hasParam && n > 0 ? static_cast<size_t>(n) : 0;
            m_at += skip < m_size - m_at ? skip : m_size - m_at;
            return;
        }
        if (groupStart && IsSkippedDestination(w)) {
            s.skip = true;
            return;
        }
        if (w == "colortbl" && groupStart) {
            s.colourTable = true;
            // A later table replaces the earlier one; runs already emitted keep their colours.
            m_colours.clear();
            m_colourIndexValid.clear();
            return;
        }
        if (s.colourTable) {
            const uint32_t v = static_cast<uint32_t>(n < 0 ? 0 : n > 255 ? 255 : n);
            // Each component replaces only its own byte of 0xRRGGBB: red 255, green 128 and blue 0
            // make 0xFF8000.
            if (w == "red") m_colour = (m_colour & 0x00FFFF) | (v << 16);
            else if (w == "green") m_colour = (m_colour & 0xFF00FF) | (v << 8);
            else if (w == "blue") m_colour = (m_colour & 0xFFFF00) | v;
            else return;
            m_colourSet = true;
            return;
        }
        if (w == "u") {
            if (!s.skip) EmitUnicode(n);
            m_pendingSkip = s.unicodeSkip;
            return;
        }
        // A word from here on counts as one fallback character and then has no effect.
        if (TakenByUnicodeFallback()) return;
        // A bare \b switches on, \b0 switches off.
        const bool on = !hasParam || n != 0;
        if (w == "par" || w == "sect" || w == "page" || w == "row") Emit('\n');
        else if (w == "line") Emit(kLineSeparator);
        else if (w == "tab" || w == "cell") Emit('\t');
        else if (w == "b") s.look.bold = on;
        else if (w == "i") s.look.italic = on;
        else if (w == "ul") s.look.underline = on;
        else if (w == "ulnone") s.look.underline = false;
        else if (w == "fs") s.look.halfPoints = hasParam && n > 0 && n <= 3276 ? n : 0;
        else if (w == "cf") SetColour(s.look, hasParam ? n : 0);
        else if (w == "plain") {
            s.look.bold = s.look.italic = s.look.underline = false;
            s.look.halfPoints = 0;
            s.look.hasColour = false;
            s.look.colour = 0;
        } else if (w == "uc") s.unicodeSkip = hasParam && n >= 0 && n <= 16 ? n : 1;
        else if (w == "emdash") Emit(0x2014);
        else if (w == "endash") Emit(0x2013);
        else if (w == "bullet") Emit(0x2022);
        else if (w == "lquote") Emit(0x2018);
        else if (w == "rquote") Emit(0x2019);
        else if (w == "ldblquote") Emit(0x201C);
        else if (w == "rdblquote") Emit(0x201D);
        else if (w == "emspace" || w == "enspace" || w == "qmspace") Emit(' ');
    }

    void SetColour(RtfRun& look, int32_t index) {
        look.hasColour = false;
        look.colour = 0;
        // Index 0 and indexes outside the table leave the run without a colour.
        if (index <= 0 || static_cast<size_t>(index) >= m_colours.size()) return;
        if (!m_colourIndexValid[static_cast<size_t>(index)]) return;
        look.hasColour = true;
        look.colour = m_colours[static_cast<size_t>(index)];
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    std::vector<GroupState> m_stack;
    size_t m_overflow = 0;
    // True from an opening brace until the next character or control word; destinations are
    // recognised only then.
    bool m_groupStart = false;
    int m_pendingSkip = 0;
    uint32_t m_highSurrogate = 0;
    std::vector<uint32_t> m_colours;
    // Runs parallel to m_colours; false marks an entry that named no component.
    std::vector<bool> m_colourIndexValid;
    uint32_t m_colour = 0;
    bool m_colourSet = false;
    RtfDocument m_doc;
};

}  // namespace

std::string RtfDocument::PlainText() const {
    std::string text;
    for (const RtfRun& r : runs) text += r.text;
    return text;
}

// Size 0 gives a document without runs and never touches data.
RtfDocument RtfDocumentReader::Read(const uint8_t* data, size_t size) { return Parser(data, size).Run(); }

}  // namespace velta::views
