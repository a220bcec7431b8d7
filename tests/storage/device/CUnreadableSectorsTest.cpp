// The record of unreadable sectors: runs merge, reads split around them, a bad sector reaches the device at most
// twice, and threads share one record.
#include <atomic>
#include <cstring>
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
