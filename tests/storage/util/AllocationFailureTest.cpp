// The allocation guard, built without sanitizers (they replace operator new themselves): zero-byte requests, and an
// exhausted heap logged from static storage that ends the process.
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>

#include "platform/CrashHook.h"

namespace {

void ExitFromHook(uint32_t code) {
    // Stands in for the crash report of the application shell.
    std::fprintf(stderr, "crash hook 0x%08X\n", code);
    std::_Exit(3);
}

void ExhaustUnderLimit() {
    velta::SetCrashHook(ExitFromHook);
    struct rlimit limit {512ull << 20, 512ull << 20};
    setrlimit(RLIMIT_AS, &limit);
    volatile char* p = new char[0x7FFFFFFF];
    p[0] = 1;
}

}  // namespace

TEST(AllocationGuardDeathTest, FailureLogsSizeAndMemoryThenEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExhaustUnderLimit(), ::testing::ExitedWithCode(3),
                "Failed to alloc 0x7fffffff bytes\n(.|\n)*Memory status:\n"
                "Total physical memory: *[0-9]+ MB\tAvailable physical memory: *[0-9]+ MB\n"
                "Total   page    files: *[0-9]+ MB\tAvailable    page   files: *[0-9]+ MB\n"
                "crash hook 0xE0000001");
}

TEST(AllocationGuard, ZeroByteRequestsGiveDistinctValidPointers) {
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);
    ::operator delete(nullptr);
    int* array = new int[0];
    EXPECT_NE(array, nullptr);
    delete[] array;
}
