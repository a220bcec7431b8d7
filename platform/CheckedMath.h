// Overflow-checked arithmetic for sizes and counts read from disk.
#pragma once

#include <cstdint>
#include <optional>

namespace velta {

inline std::optional<uint64_t> CheckedMul(uint64_t a, uint64_t b) {
    uint64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

inline std::optional<uint64_t> CheckedAdd(uint64_t a, uint64_t b) {
    uint64_t r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

}  // namespace velta
