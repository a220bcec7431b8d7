// /proc/meminfo parsed from a stack buffer: this runs on the out-of-memory path.
#include "MemoryStatus.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/SignalSafeText.h"

namespace velta {
namespace {

// Finds "key:" at a line start and returns its value in kB times 1024.
bool FindKb(const char* text, const char* key, uint64_t& bytes) {
    const size_t keyLength = strlen(key);
    for (const char* p = text; p && *p;) {
        // The colon must follow the key at once, so a key such as "Active" does not match the line
        // "Active(anon):".
        if (strncmp(p, key, keyLength) == 0 && p[keyLength] == ':') {
            p += keyLength + 1;
            while (*p == ' ' || *p == '\t') ++p;
            uint64_t kb = 0;
            while (*p >= '0' && *p <= '9') kb = kb * 10 + static_cast<uint64_t>(*p++ - '0');
            // A line "MemTotal: 16384 kB" gives 16384 * 1024 = 16777216 bytes.
            bytes = kb * 1024;
            return true;
        }
        p = strchr(p, '\n');
        if (p) ++p;
    }
    return false;
}

}  // namespace

bool QueryMemoryStatus(MemoryStatus& out) {
    out = MemoryStatus{};
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    size_t used = 0;
    // One read may return only part of the text, so it goes on until the end, an error or a full
    // buffer. The last byte is kept for the terminator that FindKb relies on.
    while (used < sizeof buffer - 1) {
        const ssize_t n = ::read(fd, buffer + used, sizeof buffer - 1 - used);
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    buffer[used] = 0;
    // Both physical figures are required. The swap figures below are optional and stay zero when
    // their lines are absent.
    const bool ok = FindKb(buffer, "MemTotal", out.totalPhysicalBytes) &&
                    FindKb(buffer, "MemAvailable", out.availablePhysicalBytes);
    FindKb(buffer, "SwapTotal", out.totalPageFileBytes);
    FindKb(buffer, "SwapFree", out.availablePageFileBytes);
    // FindKb may have filled some fields before another was missing; this clears them so that a
    // failure never leaves a partial result.
    if (!ok) out = MemoryStatus{};
    return ok;
}

void FormatMemoryStatusLines(const MemoryStatus& status, char (&physical)[kMemoryLineSize], char (&pageFiles)[kMemoryLineSize]) {
    // Shifting by 20 turns bytes into whole MB, rounded down: 1610612736 bytes show as 1536, and
    // anything under 1048576 shows as 0.
    FixedText(physical, kMemoryLineSize)
        .Str("Total physical memory:").Dec(status.totalPhysicalBytes >> 20, 4)
        .Str(" MB\tAvailable physical memory:").Dec(status.availablePhysicalBytes >> 20, 4).Str(" MB");
    FixedText(pageFiles, kMemoryLineSize)
        .Str("Total   page    files:").Dec(status.totalPageFileBytes >> 20, 4)
        .Str(" MB\tAvailable    page   files:").Dec(status.availablePageFileBytes >> 20, 4).Str(" MB");
}

void LogMemoryStatusRaw() {
    MemoryStatus status;
    if (!QueryMemoryStatus(status)) LogRawLine("Failed to query memory status.");
    LogRawLine("Memory status:");
    char physical[kMemoryLineSize];
    char pageFiles[kMemoryLineSize];
    FormatMemoryStatusLines(status, physical, pageFiles);
    LogRawLine(physical);
    LogRawLine(pageFiles);
}

}  // namespace velta
