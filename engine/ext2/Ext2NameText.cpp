// Decodes Ext2 directory-entry names.
#include "Ext2NameText.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/Utf16.h"

namespace {

// Decodes UTF-8, including the old 5- and 6-byte forms, to UTF-16 and from there to narrow text. A
// return of 0 discards the whole name, while leaving the loop early keeps the units written so
// far.
constexpr size_t kUnitsBeforeLongCodePointEnds = 32;

// Continuation bytes a lead byte announces (0xC0 and above).
size_t ContinuationCount(uint8_t lead) {
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

}  // namespace

size_t Utf8ToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
    if (bytes == nullptr || out == nullptr || length == 0 || capacity == 0) return 0;
    size_t written = 0;
    size_t i = 0;
    while (i < length && written < capacity) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out[written++] = lead;
            ++i;
            continue;
        }
        if (lead < 0xC0) return 0;
        const size_t n = ContinuationCount(lead);
        // The last byte needed is at i + n; when that lies past the end, the sequence was cut and
        // the text before it stands.
        if (i + n >= length) break;
        // The mask keeps the lead's payload bits. For E2 82 AC, n is 2 and the mask 0x0F, giving
        // 2, then 0x82, then 0x20AC.
        uint32_t cp = lead & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            const uint8_t c = bytes[i + k];
            if ((c & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (c & 0x3F);
        }
        i += n + 1;
        if (cp <= 0xFFFF) {
            out[written++] = static_cast<char16_t>(cp);
        } else if (cp <= 0x10FFFF) {
            // A surrogate pair is written whole or not at all.
            if (written + 2 > capacity) break;
            // 0x1F600 becomes 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out[written++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            // Beyond U+10FFFF there is no UTF-16 form: with 33 or more units written the name ends
            // here, with 32 or fewer it fails.
            if (written > kUnitsBeforeLongCodePointEnds) break;
            return 0;
        }
    }
    return written;
}

size_t Utf8ToAnsi(const uint8_t* bytes, size_t length, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return 0;
    // One unit per output byte: a name of more than outSize units is cut to that many before
    // narrowing.
    std::vector<char16_t> units(outSize);
    const size_t n = Utf8ToUtf16(bytes, length, units.data(), units.size());
    if (n == 0) return 0;
    const std::string narrow = velta::Utf16ToNarrow(std::u16string_view(units.data(), n));
    // Narrow text that is too long fails instead of being cut, and out is left untouched. No
    // terminator is added on success.
    if (narrow.empty() || narrow.size() > outSize) return 0;
    std::memcpy(out, narrow.data(), narrow.size());
    return narrow.size();
}
