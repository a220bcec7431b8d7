// UTF-16 to UTF-8 for FAT and exFAT names.
#include "FatText.h"

namespace fattext {

// The caller must provide 2 * count readable bytes. Units are put together byte by byte, so bytes
// needs no alignment: 0x41 0x00 gives 0x0041.
std::u16string ReadUnits(const uint8_t* bytes, size_t count) {
    std::u16string out;
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (u == 0) break;
        out.push_back(u);
    }
    return out;
}

namespace {

// The lead byte tells the length and each following byte carries six bits: 0xE9 becomes 0xC3 0xA9.
// Surrogates must be dealt with before the call, as ToUtf8 does.
void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string ToUtf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The size test comes before units[i + 1] is read; a high surrogate at the very end falls
        // through to the '_' branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Each half gives ten bits: 0xD83D 0xDE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra ++i then skips the low half.
            AppendCodePoint(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back('_');
        } else {
            AppendCodePoint(out, u);
        }
    }
    return out;
}

bool IsForbiddenNameUnit(char16_t unit) {
    switch (unit) {
        case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
            return true;
        default:
            return false;
    }
}

}  // namespace fattext
