// The process-wide allocation functions: an exhausted heap is logged and ends the process through the crash hook.
// Under AddressSanitizer the sanitizer keeps its own allocator, so it can report new/delete mismatches; the guard
// is then left out (its paths are tested in a program built without sanitizers).
#if defined(__SANITIZE_ADDRESS__)
#define VELTA_ALLOCATION_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTA_ALLOCATION_BY_SANITIZER 1
#endif
#endif

#ifndef VELTA_ALLOCATION_BY_SANITIZER
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

#include "platform/CrashHook.h"
#include "platform/Log.h"
#include "platform/MemoryStatus.h"

namespace {

std::atomic_flag g_failing = ATOMIC_FLAG_INIT;

void EmitLine(const char* line) {
    velta::LogRawLine(line);
    const size_t n = __builtin_strlen(line);
    if (::write(2, line, n) < 0 || ::write(2, "\n", 1) < 0) return;
}

// Runs with no heap left: every text is formatted into static storage.
[[noreturn]] void AllocationFailed(size_t size) {
    if (g_failing.test_and_set()) {
        for (;;) ::pause();  // another thread is already ending the process
    }
    static char line[256];
    snprintf(line, sizeof line, "Failed to alloc 0x%08zx bytes", size);
    EmitLine(line);
    velta::MemoryStatus status;
    if (!velta::QueryMemoryStatus(status)) EmitLine("Failed to query memory status.");
    EmitLine("Memory status:");
    static char physical[velta::kMemoryLineSize];
    static char pageFiles[velta::kMemoryLineSize];
    velta::FormatMemoryStatusLines(status, physical, pageFiles);
    EmitLine(physical);
    EmitLine(pageFiles);
    velta::RaiseProcessException(velta::kOutOfMemoryException);
}

void* Allocate(size_t size) {
    // A request of 0 bytes still gets a unique pointer, as new-expressions require.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) AllocationFailed(size);
    return p;
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
    const size_t align = static_cast<size_t>(alignment) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(alignment);
    void* p = nullptr;
    if (posix_memalign(&p, align, size != 0 ? size : 1) != 0 || p == nullptr) AllocationFailed(size);
    return p;
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(size, a); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif  // VELTA_ALLOCATION_BY_SANITIZER
