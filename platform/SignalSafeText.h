// Text built into fixed buffers without the C library's formatting, for signal handlers and out-of-memory paths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velta {

// Appends into buf[0..size-1], always leaving a terminating zero; text that does not fit is cut.
class FixedText {
public:
    FixedText(char* buf, size_t size) : m_buf(buf), m_size(size) {
        if (m_size > 0) m_buf[0] = '\0';
    }
    FixedText& Str(const char* s) {
        while (s != nullptr && *s != '\0') Put(*s++);
        return *this;
    }
    // Decimal, right-aligned to at least width characters with blanks.
    FixedText& Dec(uint64_t v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int pad = width - n; pad > 0; --pad) Put(' ');
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    FixedText& SignedDec(int64_t v) {
        if (v < 0) {
            Put('-');
            return Dec(static_cast<uint64_t>(-(v + 1)) + 1);
        }
        return Dec(static_cast<uint64_t>(v));
    }
    // Lower-case hexadecimal, zero-padded to at least width digits.
    FixedText& Hex(uint64_t v, int width = 0) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v != 0);
        for (int pad = width - n; pad > 0; --pad) Put('0');
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    const char* c_str() const { return m_buf; }
    size_t length() const { return m_len; }

private:
    void Put(char c) {
        if (m_len + 1 >= m_size) return;
        m_buf[m_len++] = c;
        m_buf[m_len] = '\0';
    }
    char* m_buf;
    size_t m_size;
    size_t m_len = 0;
};

}  // namespace velta
