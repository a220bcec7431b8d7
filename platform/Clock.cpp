// Monotonic milliseconds, injectable for tests.
#include "Clock.h"

#include <atomic>
#include <ctime>

namespace velta {
namespace {

std::atomic<TickSource> g_source{nullptr};

}  // namespace

uint32_t TickCountMs() {
    // The pointer is loaded once, so a concurrent SetTickSource can't clear it between the test
    // and the call.
    if (TickSource source = g_source.load()) return source();
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so 4294967296 ms reads as 0.
    return static_cast<uint32_t>(ms);
}

void SetTickSource(TickSource source) { g_source.store(source); }

}  // namespace velta
