// Physical memory and swap ("page files") totals, read from /proc/meminfo without allocating.
#pragma once

#include <cstddef>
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

// The two figure lines of the memory report, in MB, built without allocating or formatting through the C library:
// "Total physical memory:%4lld MB\tAvailable physical memory:%4lld MB" and
// "Total   page    files:%4lld MB\tAvailable    page   files:%4lld MB".
inline constexpr size_t kMemoryLineSize = 128;
void FormatMemoryStatusLines(const MemoryStatus& status, char (&physical)[kMemoryLineSize], char (&pageFiles)[kMemoryLineSize]);

// The whole report through the raw log line: "Failed to query memory status." when the figures cannot be read,
// then "Memory status:" and the two figure lines (zeros then). Safe in a signal handler.
void LogMemoryStatusRaw();

}  // namespace velta
