// The collector's uncollectable memory: it lives in the collector's heap, survives collections while only ordinary
// memory points to it, and threads that allocate from it concurrently are registered for their lifetime.
#include <gtest/gtest.h>

#define GC_THREADS
#include <gc.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/GcHeap.h"

namespace {

// Only a heap block of ours points to the collector's memory, which the collector never scans.
struct Holder {
    velta::GcVector<uint8_t> bytes;
};

}  // namespace

TEST(GcHeap, UncollectableMemorySurvivesCollectionsUntilFreed) {
    velta::StartGarbageCollector();
    auto* holder = new Holder;
    holder->bytes.assign(1 << 20, 0x5A);
    ASSERT_NE(GC_base(holder->bytes.data()), nullptr) << "the bytes come from the collector";
    for (int i = 0; i < 3; ++i) {
        std::vector<void*> garbage;
        for (int k = 0; k < 64; ++k) garbage.push_back(GC_MALLOC(64 << 10));  // collectable, dropped at once
        GC_gcollect();
    }
    for (size_t i = 0; i < holder->bytes.size(); i += 4093) ASSERT_EQ(holder->bytes[i], 0x5A) << i;
    delete holder;
}

TEST(GcHeap, ThreadsAllocatingWhileOthersCollectAreRegistered) {
    velta::StartGarbageCollector();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                velta::GcVector<uint8_t> v(4096 + static_cast<size_t>(round), static_cast<uint8_t>(t));
                if (v.front() != t || v.back() != t) ++wrong;
            }
        });
    }
    std::thread collector([&] {
        velta::GcThreadScope scope;
        while (!stop.load()) GC_gcollect();
    });
    for (std::thread& w : workers) w.join();
    stop = true;
    collector.join();
    EXPECT_EQ(wrong.load(), 0);
}
