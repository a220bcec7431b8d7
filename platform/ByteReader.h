// Bounded little- and big-endian field access over a byte span; a read past the end gives 0 and marks the reader failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace velta {

class ByteReader {
public:
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return m_ok; }
    size_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }
    std::span<const uint8_t> span() const { return {m_data, m_size}; }

    bool has(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }

    uint8_t u8(size_t offset) { return load<uint8_t, 1, false>(offset); }
    uint16_t le16(size_t offset) { return load<uint16_t, 2, false>(offset); }
    uint32_t le32(size_t offset) { return load<uint32_t, 4, false>(offset); }
    uint64_t le64(size_t offset) { return load<uint64_t, 8, false>(offset); }
    uint16_t be16(size_t offset) { return load<uint16_t, 2, true>(offset); }
    uint32_t be32(size_t offset) { return load<uint32_t, 4, true>(offset); }
    uint64_t be64(size_t offset) { return load<uint64_t, 8, true>(offset); }

    // Copies length bytes to out; zero-fills and fails when they are not all there.
    bool bytes(size_t offset, void* out, size_t length) {
        if (!has(offset, length)) {
            std::memset(out, 0, length);
            m_ok = false;
            return false;
        }
        std::memcpy(out, m_data + offset, length);
        return true;
    }

    // A NUL-terminated text of at most maxLength bytes starting at offset (stops at the end of the span).
    std::string text(size_t offset, size_t maxLength) {
        if (offset > m_size) {
            m_ok = false;
            return {};
        }
        size_t n = 0;
        while (n < maxLength && offset + n < m_size && m_data[offset + n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(m_data + offset), n);
    }

private:
    template <typename T, size_t N, bool BigEndian>
    T load(size_t offset) {
        if (!has(offset, N)) {
            m_ok = false;
            return 0;
        }
        uint8_t raw[N];
        std::memcpy(raw, m_data + offset, N);
        T value = 0;
        for (size_t i = 0; i < N; ++i) {
            const size_t shift = BigEndian ? (N - 1 - i) * 8 : i * 8;
            value |= static_cast<T>(static_cast<T>(raw[i]) << shift);
        }
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_ok = true;
};

// The encoding half: fixed-size stored records are written field by field into a span.
class ByteWriter {
public:
    ByteWriter(void* data, size_t size) : m_data(static_cast<uint8_t*>(data)), m_size(size) {}
    explicit ByteWriter(std::span<uint8_t> bytes) : ByteWriter(bytes.data(), bytes.size()) {}

    bool ok() const { return m_ok; }

    void u8(size_t offset, uint8_t v) { store<1, false>(offset, v); }
    void le16(size_t offset, uint16_t v) { store<2, false>(offset, v); }
    void le32(size_t offset, uint32_t v) { store<4, false>(offset, v); }
    void le64(size_t offset, uint64_t v) { store<8, false>(offset, v); }
    void be32(size_t offset, uint32_t v) { store<4, true>(offset, v); }

    void bytes(size_t offset, const void* src, size_t length) {
        if (offset > m_size || length > m_size - offset) {
            m_ok = false;
            return;
        }
        std::memcpy(m_data + offset, src, length);
    }

    // Writes text into a field of fieldSize bytes, always leaving a terminating zero.
    void text(size_t offset, const std::string& s, size_t fieldSize) {
        if (fieldSize == 0 || offset > m_size || fieldSize > m_size - offset) {
            m_ok = false;
            return;
        }
        const size_t n = s.size() < fieldSize - 1 ? s.size() : fieldSize - 1;
        std::memset(m_data + offset, 0, fieldSize);
        std::memcpy(m_data + offset, s.data(), n);
    }

private:
    template <size_t N, bool BigEndian>
    void store(size_t offset, uint64_t v) {
        if (offset > m_size || N > m_size - offset) {
            m_ok = false;
            return;
        }
        for (size_t i = 0; i < N; ++i) {
            const size_t shift = BigEndian ? (N - 1 - i) * 8 : i * 8;
            m_data[offset + i] = static_cast<uint8_t>(v >> shift);
        }
    }

    uint8_t* m_data;
    size_t m_size;
    bool m_ok = true;
};

}  // namespace velta
