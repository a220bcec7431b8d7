// Ext2 names are UTF-8 bytes without a terminator; the tree keeps them as the program's narrow text.
#pragma once

#include <cstddef>
#include <cstdint>

// Units written to out, 0 for a failed conversion: a stray continuation byte or a malformed sequence fails it,
// a sequence cut by the end of the input ends it keeping what was converted.
size_t Utf8ToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity);
// Through UTF-16 into the program's narrow text, at most outSize bytes; 0 when either step gives nothing.
size_t Utf8ToAnsi(const uint8_t* bytes, size_t length, char* out, size_t outSize);
