// A buffer that starts as zeros without being written. Large ones are mapped straight from the system as untouched
// pages, so a block buffer costs nothing until it is filled: calloc clears them by hand on a thread's own heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

constexpr size_t kMappedZeroedBufferBytes = 64 * 1024;

struct ZeroedBufferFree {
    size_t mapped = 0;  // the length of a mapping; 0 for a heap block
    void operator()(uint8_t* p) const {
        if (mapped != 0) ::munmap(p, mapped);
        else std::free(p);
    }
};
using ZeroedBuffer = std::unique_ptr<uint8_t[], ZeroedBufferFree>;

// Null when the memory is not there.
inline ZeroedBuffer MakeZeroedBuffer(size_t bytes) {
    if (bytes >= kMappedZeroedBufferBytes) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return ZeroedBuffer();
        return ZeroedBuffer(static_cast<uint8_t*>(p), ZeroedBufferFree{bytes});
    }
    return ZeroedBuffer(static_cast<uint8_t*>(std::calloc(bytes != 0 ? bytes : 1, 1)));
}
