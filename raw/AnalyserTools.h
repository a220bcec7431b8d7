// Small byte tests the analysers share.
#pragma once

#include <cstddef>
#include <cstdint>

// The length bytes at data equal text, ASCII letter case ignored.
inline bool MatchesIgnoringCase(const uint8_t* data, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t a = data[i], b = static_cast<uint8_t>(text[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

inline bool MatchesExactly(const uint8_t* data, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
}

// The settings' largest carved length in bytes (0 when the setting is not positive).
uint64_t MaxRawFileBytes();
