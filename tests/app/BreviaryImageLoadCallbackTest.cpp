// The thumbnail callback: it never interrupts, from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/dialogs/CBreviaryImageLoadCallback.h"

namespace {

// Four threads share one callback and call six of its methods 10000 times each. The answers of a
// round are OR-ed, so a single nonzero one makes that round's term in the atomic sum nonzero.
TEST(BreviaryImageLoadCallback, NeverInterruptsFromAnyThread) {
    CBreviaryImageLoadCallback callback;
    std::atomic<int> nonZero{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                IFileRecoverCallback& cb = callback;
                nonZero += cb.Begin(1, 10) | cb.FilesDone(1) | cb.BytesDone(5) | cb.BytesUndone(1) | cb.SetCurrentFile("x") | cb.IsCancelled();
            }
        });
    }
    // Joining first makes the sum final.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(nonZero.load(), 0);
}

}  // namespace
