// A buffer that starts as zeros without being written: the system hands out large ones as untouched pages, so a
// block buffer costs nothing until it is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct ZeroedBufferFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBuffer = std::unique_ptr<uint8_t[], ZeroedBufferFree>;

// Null when the memory is not there.
inline ZeroedBuffer MakeZeroedBuffer(size_t bytes) {
    return ZeroedBuffer(static_cast<uint8_t*>(std::calloc(bytes != 0 ? bytes : 1, 1)));
}
