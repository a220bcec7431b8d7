// ASCII-only case folding for signatures and names read from disk: never locale-dependent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velta {

constexpr char FoldAsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiUpper(a[i]) != FoldAsciiUpper(b[i])) return false;
    }
    return true;
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// True when bytes hold text at offset, ASCII case ignored; false when text does not fit inside bytes.
inline bool BytesMatchIgnoringAsciiCase(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
    if (offset > bytes.size() || text.size() > bytes.size() - offset) return false;
    return EqualsIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), text.size()),
                                   text);
}

}  // namespace velta
