// Little- and big-endian bytes for hand-built test images and fuzz seeds: a value as its bytes, a value put at an
// offset, a value read back. A put or read past the end is a fault of the test, so it throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::test {

namespace byte_builders {

inline void Store(uint8_t* p, uint64_t v, int n, bool big) {
    for (int i = 0; i < n; ++i) p[big ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t Load(const uint8_t* p, int n, bool big) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[big ? n - 1 - i : i]) << (8 * i);
    return v;
}
inline std::string Encode(uint64_t v, int n, bool big) {
    std::string s(static_cast<size_t>(n), '\0');
    Store(reinterpret_cast<uint8_t*>(s.data()), v, n, big);
    return s;
}
inline uint8_t* At(uint8_t* data, size_t size, size_t at, int n) {
    if (at > size || size - at < static_cast<size_t>(n)) throw std::out_of_range("byte builder past the end");
    return data + at;
}
inline const uint8_t* At(const uint8_t* data, size_t size, size_t at, int n) {
    return At(const_cast<uint8_t*>(data), size, at, n);
}
inline uint8_t* At(std::string& s, size_t at, int n) { return At(reinterpret_cast<uint8_t*>(s.data()), s.size(), at, n); }
inline uint8_t* At(std::vector<uint8_t>& b, size_t at, int n) { return At(b.data(), b.size(), at, n); }

}  // namespace byte_builders

// A value as its bytes.
inline std::string Le16(uint16_t v) { return byte_builders::Encode(v, 2, false); }
inline std::string Le32(uint32_t v) { return byte_builders::Encode(v, 4, false); }
inline std::string Le64(uint64_t v) { return byte_builders::Encode(v, 8, false); }
inline std::string Be16(uint16_t v) { return byte_builders::Encode(v, 2, true); }
inline std::string Be32(uint32_t v) { return byte_builders::Encode(v, 4, true); }
inline std::string Be64(uint64_t v) { return byte_builders::Encode(v, 8, true); }

// A value put over bytes the caller holds: at a pointer, or at an offset of a string or a byte vector.
inline void PutLe16(uint8_t* p, uint16_t v) { byte_builders::Store(p, v, 2, false); }
inline void PutLe32(uint8_t* p, uint32_t v) { byte_builders::Store(p, v, 4, false); }
inline void PutLe64(uint8_t* p, uint64_t v) { byte_builders::Store(p, v, 8, false); }
inline void PutBe16(uint8_t* p, uint16_t v) { byte_builders::Store(p, v, 2, true); }
inline void PutBe32(uint8_t* p, uint32_t v) { byte_builders::Store(p, v, 4, true); }
inline void PutBe64(uint8_t* p, uint64_t v) { byte_builders::Store(p, v, 8, true); }

template <typename Bytes>
void PutLe16(Bytes& b, size_t at, uint16_t v) { PutLe16(byte_builders::At(b, at, 2), v); }
template <typename Bytes>
void PutLe32(Bytes& b, size_t at, uint32_t v) { PutLe32(byte_builders::At(b, at, 4), v); }
template <typename Bytes>
void PutLe64(Bytes& b, size_t at, uint64_t v) { PutLe64(byte_builders::At(b, at, 8), v); }
template <typename Bytes>
void PutBe16(Bytes& b, size_t at, uint16_t v) { PutBe16(byte_builders::At(b, at, 2), v); }
template <typename Bytes>
void PutBe32(Bytes& b, size_t at, uint32_t v) { PutBe32(byte_builders::At(b, at, 4), v); }
template <typename Bytes>
void PutBe64(Bytes& b, size_t at, uint64_t v) { PutBe64(byte_builders::At(b, at, 8), v); }

// A value read back: at a pointer, or at an offset of a string.
inline uint16_t Le16At(const uint8_t* p) { return static_cast<uint16_t>(byte_builders::Load(p, 2, false)); }
inline uint32_t Le32At(const uint8_t* p) { return static_cast<uint32_t>(byte_builders::Load(p, 4, false)); }
inline uint64_t Le64At(const uint8_t* p) { return byte_builders::Load(p, 8, false); }
inline uint32_t Be32At(const uint8_t* p) { return static_cast<uint32_t>(byte_builders::Load(p, 4, true)); }
inline uint16_t Le16At(const std::string& s, size_t at) {
    return Le16At(byte_builders::At(reinterpret_cast<const uint8_t*>(s.data()), s.size(), at, 2));
}
inline uint32_t Le32At(const std::string& s, size_t at) {
    return Le32At(byte_builders::At(reinterpret_cast<const uint8_t*>(s.data()), s.size(), at, 4));
}

}  // namespace velta::test
