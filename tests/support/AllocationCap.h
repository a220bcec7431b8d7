// Runs a reader of damaged sizes where a large allocation ends the process, as the allocation guard ends the
// product when the heap cannot give what a bad size asks for. Without AddressSanitizer the guard itself is in the
// test program, under an address-space limit; under it the sanitizer owns the heap and a malloc hook stands in.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELTA_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTA_TEST_UNDER_ASAN 1
#endif
#endif
#ifdef VELTA_TEST_UNDER_ASAN
// The sanitizer runtime's hook interface (g++ ships the runtime but not this header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace velta::test {

inline size_t g_allocationCap = 0;

#ifdef VELTA_TEST_UNDER_ASAN
inline void EndOnLargeAllocation(const volatile void*, size_t size) {
    if (g_allocationCap == 0 || size <= g_allocationCap) return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "Failed to alloc 0x%08zx bytes\n", size);
    if (::write(2, line, static_cast<size_t>(n)) < 0) {}
    ::_exit(9);
}
inline void NoteFree(const volatile void*) {}
#endif

// From here on, in this process, an allocation of more than cap bytes ends it with "Failed to alloc ...".
inline void CapAllocations(size_t cap) {
    g_allocationCap = cap;
#ifdef VELTA_TEST_UNDER_ASAN
    __sanitizer_install_malloc_and_free_hooks(EndOnLargeAllocation, NoteFree);
#else
    // The address space in use now, plus the cap: the guard's operator new meets the limit.
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + cap;
    const struct rlimit r {limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
#endif
}

// body runs in a child process under the cap and must end normally.
inline void ExpectNoAllocationAbove(size_t cap, const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CapAllocations(cap);
            body();
            std::fflush(nullptr);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace velta::test
