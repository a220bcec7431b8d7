// The record of unreadable sectors: runs merge, reads split around them, a bad sector reaches the device at most
// twice, and threads share one record.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "storage/device/CStorageDeviceWithCache.h"
#include "storage/device/CUnreadableSectors.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"

namespace {

struct MergeCase {
    const char* name;
    std::vector<SectorRun> added;
    std::vector<SectorRun> runs;
};

class RecordMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RecordMerge, KeepsDisjointSortedRuns) {
    CUnreadableSectors record;
    uint64_t covered = 0;
    for (const SectorRun& r : GetParam().added) record.Add(r.firstSector, r.sectorCount);
    EXPECT_EQ(record.Runs(), GetParam().runs);
    for (const SectorRun& r : GetParam().runs) covered += r.sectorCount;
    EXPECT_EQ(record.SectorCount(), covered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordMerge,
    ::testing::Values(MergeCase{"apart", {{10, 1}, {5, 2}}, {{5, 2}, {10, 1}}},
                      MergeCase{"touching_after", {{5, 2}, {7, 3}}, {{5, 5}}},
                      MergeCase{"touching_before", {{7, 3}, {5, 2}}, {{5, 5}}},
                      MergeCase{"overlapping", {{5, 10}, {12, 10}}, {{5, 17}}},
                      MergeCase{"inside", {{5, 10}, {7, 2}}, {{5, 10}}},
                      MergeCase{"bridging_three", {{1, 1}, {5, 1}, {9, 1}, {2, 7}}, {{1, 9}}},
                      MergeCase{"the_same_sector_twice", {{4, 1}, {4, 1}}, {{4, 1}}},
                      MergeCase{"empty_run", {{4, 0}}, {}}),
    velta::test::ParamName());

TEST(CUnreadableSectors, RunsInClipsToTheRange) {
    CUnreadableSectors record;
    record.Add(10, 10);
    record.Add(30, 5);
    EXPECT_EQ(record.RunsIn(15, 20), (std::vector<SectorRun>{{15, 5}, {30, 5}}));
    EXPECT_EQ(record.RunsIn(20, 10), std::vector<SectorRun>{});
    EXPECT_TRUE(record.Contains(19));
    EXPECT_FALSE(record.Contains(20));
}

// A device of stamped sectors, some unreadable, that keeps its record as the program's devices do.
MemoryDevice FailingDevice(uint64_t sectors, const std::vector<SectorRun>& bad) {
    MemoryDevice device = MemoryDevice::Stamped(sectors);
    for (const SectorRun& r : bad) device.AddBadSectors(r.firstSector, r.sectorCount);
    device.KeepUnreadableRecord();
    return device;
}

bool IsZero(const uint8_t* p) {
    for (size_t i = 0; i < kSectorSize; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

TEST(CUnreadableSectors, AFailedReadKeepsEveryReadableSectorAndAsksForABadOneTwiceAtMost) {
    const std::vector<SectorRun> bad{{103, 1}, {140, 4}};
    MemoryDevice device = FailingDevice(400, bad);
    std::vector<uint8_t> buffer(200 * kSectorSize, 0xCC);
    // The block read, then overlapping reads, whole and one sector at a time, as the readers of a scan make them.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_FALSE(device.ReadSectors(buffer.data(), 100, 200));
        for (uint64_t s = 0; s < 200; ++s) {
            const bool unreadable = (s + 100 == 103) || (s + 100 >= 140 && s + 100 < 144);
            ASSERT_TRUE(unreadable ? IsZero(&buffer[s * kSectorSize]) : MemoryDevice::IsStamped(&buffer[s * kSectorSize], s + 100))
                << "pass " << pass << " sector " << s + 100;
        }
        EXPECT_FALSE(device.ReadSectors(buffer.data(), 141, 1));
        EXPECT_FALSE(device.ReadSectors(buffer.data(), 90, 20));
        EXPECT_TRUE(device.ReadSectors(buffer.data(), 104, 36));
    }
    for (uint64_t s : {103, 140, 141, 142, 143}) EXPECT_LE(device.ReadsOf(s), 2u) << "sector " << s;
    EXPECT_EQ(device.UnreadableRecord()->Runs(), bad);
}

TEST(CUnreadableSectors, AReadPastTheEndIsZerosAndNoUnreadableSector) {
    MemoryDevice device = FailingDevice(50, {});
    std::vector<uint8_t> buffer(20 * kSectorSize, 0xCC);
    EXPECT_FALSE(device.ReadSectors(buffer.data(), 40, 20));
    for (uint64_t s = 0; s < 20; ++s) EXPECT_TRUE(IsZero(&buffer[s * kSectorSize])) << "sector " << s + 40;
    EXPECT_EQ(device.reads.size(), 1u);
    EXPECT_TRUE(device.UnreadableRecord()->Runs().empty());
    EXPECT_TRUE(device.ReadSectors(buffer.data(), 40, 10));
}

// A raw read over stamped sectors that logs each call, fails those touching a bad sector and, like a device,
// leaves bytes of its own in the buffer when it fails or runs past the end.
struct LoggedRaw {
    LoggedRaw(uint64_t sectors, std::vector<SectorRun> badRuns) : total(sectors), bad(std::move(badRuns)) {}
    RawSectorRead operator()(void* to, uint64_t first, uint64_t count) {
        calls.push_back({first, count});
        std::memset(to, 0xEE, count * kSectorSize);
        if (first + count > total) return RawSectorRead::kPastEnd;
        for (const SectorRun& r : bad) {
            if (first < r.firstSector + r.sectorCount && r.firstSector < first + count) return RawSectorRead::kFailed;
        }
        for (uint64_t s = 0; s < count; ++s) MemoryDevice::Stamp(static_cast<uint8_t*>(to) + s * kSectorSize, first + s);
        return RawSectorRead::kRead;
    }
    uint64_t total;
    std::vector<SectorRun> bad;
    std::vector<SectorRun> calls;
};

struct ZeroedCase {
    const char* name;
    uint32_t granule;
    std::vector<SectorRun> bad;
    SectorRun read;                       // asked after the record learnt from a first read of 0..63
    std::vector<SectorRun> zeroed;        // what the second read names as zeros
    std::vector<SectorRun> record;        // the record after both
    std::vector<SectorRun> secondCalls;   // what the second read asked the device for
};

class ZeroedRuns : public ::testing::TestWithParam<ZeroedCase> {};

// The first read of 0..63 fails and is salvaged once; the second read names the zeros from the record and asks
// only for the sectors around them. Every sector not named is the device's, every named one is zeros.
TEST_P(ZeroedRuns, NameTheZerosAndAskOnlyAroundTheKnownOnes) {
    const ZeroedCase& c = GetParam();
    CUnreadableSectors record;
    record.SetReadGranule(c.granule);
    LoggedRaw raw(100, c.bad);
    std::vector<uint8_t> buffer(64 * kSectorSize, 0xCC);
    std::vector<SectorRun> zeroed{{999, 1}};
    const CUnreadableSectors::RawRead read = std::ref(raw);
    EXPECT_EQ(record.ReadSectors(buffer.data(), 0, 64, read, &zeroed), c.bad.empty());
    // The failed read, then one read a block.
    EXPECT_EQ(raw.calls.size(), c.bad.empty() ? 1u : 1u + 64 / c.granule);
    raw.calls.clear();
    EXPECT_EQ(record.ReadSectors(buffer.data(), c.read.firstSector, c.read.sectorCount, read, &zeroed), c.zeroed.empty());
    EXPECT_EQ(zeroed, c.zeroed);
    EXPECT_EQ(raw.calls, c.secondCalls);
    EXPECT_EQ(record.Runs(), c.record);
    for (uint64_t s = 0; s < c.read.sectorCount; ++s) {
        const uint64_t at = c.read.firstSector + s;
        const bool named = std::any_of(c.zeroed.begin(), c.zeroed.end(), [at](const SectorRun& r) {
            return at >= r.firstSector && at < r.firstSector + r.sectorCount;
        });
        const uint8_t* sector = &buffer[s * kSectorSize];
        EXPECT_TRUE(named ? IsZero(sector) : MemoryDevice::IsStamped(sector, at)) << "sector " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroedRuns,
    ::testing::Values(
        ZeroedCase{"healthy", 1, {}, {10, 20}, {}, {}, {{10, 20}}},
        ZeroedCase{"one_bad_sector", 1, {{13, 1}}, {10, 20}, {{13, 1}}, {{13, 1}}, {{10, 3}, {14, 16}}},
        ZeroedCase{"all_on_record", 1, {{20, 8}}, {21, 4}, {{21, 4}}, {{20, 8}}, {}},
        ZeroedCase{"two_runs", 1, {{5, 2}, {40, 3}}, {0, 50}, {{5, 2}, {40, 3}}, {{5, 2}, {40, 3}},
                   {{0, 5}, {7, 33}, {43, 7}}},
        // A device of 4096-byte blocks: the salvage reads a block at a time and loses the bad sector's whole block.
        ZeroedCase{"block_of_eight", 8, {{13, 1}}, {9, 2}, {{9, 2}}, {{8, 8}}, {}},
        ZeroedCase{"block_of_eight_around", 8, {{13, 1}}, {4, 16}, {{8, 8}}, {{8, 8}}, {{4, 4}, {16, 4}}}),
    velta::test::ParamName());

TEST(CUnreadableSectors, WhatLiesPastTheEndIsZerosNotTheBufferBefore) {
    CUnreadableSectors record;
    LoggedRaw raw(50, {});
    const CUnreadableSectors::RawRead read = std::ref(raw);
    std::vector<uint8_t> buffer(20 * kSectorSize, 0xCC);
    std::vector<SectorRun> zeroed;
    // Bounded by the device's size: the part inside is read, the rest is zeros without asking.
    EXPECT_TRUE(record.ReadInside(50, buffer.data(), 40, 20, read, &zeroed));
    EXPECT_EQ(raw.calls, (std::vector<SectorRun>{{40, 10}}));
    EXPECT_EQ(zeroed, (std::vector<SectorRun>{{50, 10}}));
    for (uint64_t s = 0; s < 20; ++s) {
        const uint8_t* sector = &buffer[s * kSectorSize];
        EXPECT_TRUE(s < 10 ? MemoryDevice::IsStamped(sector, 40 + s) : IsZero(sector)) << "sector " << 40 + s;
    }
    // A device that ends before it said: what its short read left is not handed on, and no sector is recorded.
    raw.total = 45;
    std::fill(buffer.begin(), buffer.end(), 0xCC);
    EXPECT_FALSE(record.ReadSectors(buffer.data(), 40, 10, read, &zeroed));
    EXPECT_EQ(zeroed, (std::vector<SectorRun>{{40, 10}}));
    for (uint64_t s = 0; s < 10; ++s) EXPECT_TRUE(IsZero(&buffer[s * kSectorSize])) << "sector " << 40 + s;
    EXPECT_TRUE(record.Runs().empty());
}

TEST(CUnreadableSectors, ClearForgetsTheBadSectorsAndThatTheDeviceWasGone) {
    CUnreadableSectors record;
    LoggedRaw raw(100, {{3, 1}});
    const CUnreadableSectors::RawRead read = std::ref(raw);
    std::vector<uint8_t> buffer(10 * kSectorSize);
    EXPECT_FALSE(record.ReadSectors(buffer.data(), 0, 10, read));
    ASSERT_EQ(record.Runs(), (std::vector<SectorRun>{{3, 1}}));
    const CUnreadableSectors::RawRead gone = [](void*, uint64_t, uint64_t) { return RawSectorRead::kGone; };
    EXPECT_FALSE(record.ReadSectors(buffer.data(), 50, 1, gone));
    ASSERT_EQ(record.GoneAt(), std::optional<uint64_t>(50));
    record.Clear();
    EXPECT_TRUE(record.Runs().empty());
    EXPECT_FALSE(record.GoneAt().has_value());
    // Another card in the reader: its sector 3 is read, and read whole.
    raw.bad.clear();
    raw.calls.clear();
    EXPECT_TRUE(record.ReadSectors(buffer.data(), 0, 10, read));
    EXPECT_EQ(raw.calls, (std::vector<SectorRun>{{0, 10}}));
    EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[3 * kSectorSize], 3));
}

TEST(CUnreadableSectors, ThreadsReadingOneDeviceShareOneRecord) {
    constexpr uint64_t kSectors = 4096;
    const std::vector<SectorRun> bad{{7, 1}, {1000, 64}, {2047, 2}, {4095, 1}};
    std::vector<uint8_t> bytes(kSectors * kSectorSize);
    for (uint64_t s = 0; s < kSectors; ++s) MemoryDevice::Stamp(&bytes[s * kSectorSize], s);
    std::vector<std::atomic<int>> reads(kSectors);
    auto isBad = [&](uint64_t s) {
        for (const SectorRun& r : bad) {
            if (s >= r.firstSector && s < r.firstSector + r.sectorCount) return true;
        }
        return false;
    };
    const CUnreadableSectors::RawRead raw = [&](void* to, uint64_t first, uint64_t count) {
        bool failed = false;
        for (uint64_t s = first; s < first + count; ++s) {
            reads[s].fetch_add(1);
            failed = failed || isBad(s);
        }
        if (failed) return RawSectorRead::kFailed;
        std::memcpy(to, &bytes[first * kSectorSize], count * kSectorSize);
        return RawSectorRead::kRead;
    };
    CUnreadableSectors record;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const uint64_t block = 37 + 61 * t;
            std::vector<uint8_t> buffer(block * kSectorSize);
            for (uint64_t first = 0; first < kSectors; first += block) {
                const uint64_t count = std::min(block, kSectors - first);
                record.ReadSectors(buffer.data(), first, count, raw);
                for (uint64_t s = 0; s < count; ++s) {
                    const uint8_t* sector = &buffer[s * kSectorSize];
                    if (isBad(first + s) ? !IsZero(sector) : !MemoryDevice::IsStamped(sector, first + s)) ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(record.Runs(), bad);
    // Each thread's block read may fail on a bad sector once; the salvage that finds it runs once for them all.
    for (const SectorRun& r : bad) {
        for (uint64_t s = r.firstSector; s < r.firstSector + r.sectorCount; ++s) EXPECT_LE(reads[s].load(), 9) << s;
    }
}

}  // namespace

TEST(CUnreadableSectors, TheBlockCacheTakesTheSalvageOfADeviceThatKeepsARecord) {
    MemoryDevice device = FailingDevice(3000, {{1500, 1}});
    CStorageDeviceWithCache cache(&device);
    ASSERT_TRUE(cache.LoadBlock(1));
    std::vector<uint8_t> block(1000 * kSectorSize);
    ASSERT_TRUE(cache.ReadSectors(block.data(), 1000, 1000));
    for (uint64_t s = 1000; s < 2000; ++s) {
        const uint8_t* sector = &block[(s - 1000) * kSectorSize];
        ASSERT_TRUE(s == 1500 ? IsZero(sector) : MemoryDevice::IsStamped(sector, s)) << "sector " << s;
        // The block read and the device's own salvage; the cache reads none of them again.
        EXPECT_LE(device.ReadsOf(s), 2u) << "sector " << s;
    }
}

// A truncated image claims sectors it does not hold: the block that runs past its end is zeros there, not the bytes
// of the block loaded before it.
TEST(CUnreadableSectors, TheBlockCacheHandsOnZerosForABlockReadPastTheEnd) {
    MemoryDevice device = FailingDevice(1500, {});
    device.ClaimSectors(3000);
    CStorageDeviceWithCache cache(&device);
    ASSERT_TRUE(cache.LoadBlock(0));
    ASSERT_TRUE(cache.LoadBlock(1));
    EXPECT_FALSE(cache.IsLoadedBlockIntact());
    const uint8_t* block = cache.ViewLoadedSectors(1000, 1000, 1000);
    ASSERT_NE(block, nullptr);
    for (uint64_t s = 1500; s < 2000; ++s) ASSERT_TRUE(IsZero(block + (s - 1000) * kSectorSize)) << "sector " << s;
    std::vector<uint8_t> buffer(1000 * kSectorSize, 0xCC);
    std::vector<SectorRun> unreadable;
    EXPECT_FALSE(cache.ReadSectorsNotingUnreadable(buffer.data(), 1000, 1000, unreadable));
    for (uint64_t s = 1500; s < 2000; ++s) ASSERT_TRUE(IsZero(&buffer[(s - 1000) * kSectorSize])) << "sector " << s;
    ASSERT_FALSE(unreadable.empty());
    EXPECT_EQ(unreadable.back().firstSector + unreadable.back().sectorCount, 2000u);
}
