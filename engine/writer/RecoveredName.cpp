// Cleaning of names from disk into single path components.
#include "RecoveredName.h"

#include <cstdio>

namespace {

// Takes the byte unsigned so that the bytes of multi-byte UTF-8 characters, all 0x80 or above,
// pass; as negative chars they would fall below 0x20 and be replaced.
bool IsForbidden(unsigned char c) { return c == '/' || c < 0x20 || c == 0x7F; }

// The longest prefix of text within limit bytes that does not end inside a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[n] is the first byte left out, readable because text is longer than limit. While it is
    // a continuation byte the cut lies inside a character, so n steps back: with limit 127 and a
    // three-byte character at 126 to 128, 126 bytes are kept.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// stem + suffix, the stem cut so the whole stays within 255 bytes (a suffix too long for that is cut too).
std::string FitComponent(std::string_view stem, std::string_view suffix) {
    // The stem gets at most 127 bytes here and the suffix fills what remains, so a huge extension
    // cannot push the stem out entirely.
    if (suffix.size() >= kMaxNameComponentBytes) {
        std::string s(Utf8Prefix(stem, kMaxNameComponentBytes / 2));
        s += Utf8Prefix(suffix, kMaxNameComponentBytes - s.size());
        return s;
    }
    // The suffix is below 255 bytes here, so the subtraction cannot wrap.
    std::string s(Utf8Prefix(stem, kMaxNameComponentBytes - suffix.size()));
    s += suffix;
    return s;
}

}  // namespace

std::string CleanNameComponent(std::string_view raw) {
    std::string s(raw);
    for (char& c : s) {
        if (IsForbidden(static_cast<unsigned char>(c))) c = '_';
    }
    // As path components "." and ".." would mean the folder itself or its parent, and an empty
    // name could not be created.
    if (s.empty() || s == "." || s == "..") return "_";
    if (s.size() <= kMaxNameComponentBytes) return s;
    std::string stem, extension;
    SplitExtension(s, stem, extension);
    return FitComponent(stem, extension);
}

void SplitExtension(const std::string& name, std::string& stem, std::string& extension) {
    // A leading dot counts too: ".profile" gives an empty stem and ".profile" as extension. stem
    // must not be the same string as name, which is read again after stem is set.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot);
}

std::string AppendToNameComponent(const std::string& name, const std::string& suffix) {
    return FitComponent(name, suffix);
}

std::string NumberedFileName(const std::string& name, int number) {
    std::string stem, extension;
    SplitExtension(name, stem, extension);
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%03d", number);
    // The number travels with the extension as the suffix, so a cut falls on the stem: "photo.jpg"
    // with 7 gives "photo_007.jpg".
    return FitComponent(stem, std::string(digits) + extension);
}

std::string NumberedFolderName(const std::string& name, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%03d", number);
    // A folder's name is not split at its dot: "v1.2" with 0 gives "v1.2_000".
    return FitComponent(name, digits);
}

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Escaping the backslash keeps a literal "\x0A" in a name distinct from a newline, which
        // is written that way.
        if (u < 0x20 || u == 0x7F || u == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}
