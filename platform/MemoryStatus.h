// Physical memory and swap ("page files") totals, read from /proc/meminfo without allocating.
#pragma once

#include <cstdint>

namespace velta {

struct MemoryStatus {
    uint64_t totalPhysicalBytes = 0;
    uint64_t availablePhysicalBytes = 0;
    uint64_t totalPageFileBytes = 0;
    uint64_t availablePageFileBytes = 0;
};

// False when /proc/meminfo cannot be read; out is zeroed then.
bool QueryMemoryStatus(MemoryStatus& out);

}  // namespace velta
