// Named locks: one holder a name at a time, and no entry left once the last holder goes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/NamedLock.h"

using namespace velta;

namespace {

TEST(NamedLock, SameNameTakesTurnsAndEntriesGo) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                ScopedNamedLock lock("File1234");
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                --inside;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(NamedLockEntryCount(), 0u);
    ScopedNamedLock a("FileA");
    ScopedNamedLock b("FileB");  // another name does not wait
    EXPECT_EQ(NamedLockEntryCount(), 2u);
}

}  // namespace
