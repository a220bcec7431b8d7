// A byte-vector stream for the NTFS records' Save and Load: Write appends, a short Read fails without throwing.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace velta::test {

struct FakeStream {
    std::vector<uint8_t> bytes;
    size_t readAt = 0;
    bool Write(const void* p, uint32_t n) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return true;
    }
    bool Read(void* p, uint32_t n) {
        if (bytes.size() - readAt < n) return false;
        std::memcpy(p, bytes.data() + readAt, n);
        readAt += n;
        return true;
    }
};

}  // namespace velta::test
