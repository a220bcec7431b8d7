// Millisecond tick kept in 32-bit fields and compared by difference: monotonic, wraps after about 49.7 days.
#pragma once

#include <cstdint>

namespace velta {

uint32_t TickCountMs();

// Tests drive time with their own source; nullptr restores the monotonic clock.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

}  // namespace velta
