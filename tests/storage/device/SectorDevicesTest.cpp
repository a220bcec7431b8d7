// Read semantics of the plain sector devices.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/DiskBackend.h"
#include "platform/DriveLetters.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CBufferStorageDevice.h"
#include "storage/device/CDiskDevice.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/device/CStorageDeviceWithCache.h"
#include "storage/device/CVolumeDevice.h"
#include "storage/device/SearchBlockReader.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"


namespace {

using ReadCall = std::pair<uint64_t, uint64_t>;
// Builds an entry in the form MemoryDevice logs in reads, first sector then count, so a test can
// compare what reached the wrapped device with what it asked for.
ReadCall Read(uint64_t first, uint64_t count) { return {first, count}; }

// The default fill is neither zero nor a stamp pattern, so a test can tell bytes that a read left
// untouched from bytes it cleared.
std::vector<uint8_t> Sectors(uint64_t n, uint8_t fill = 0xCC) { return std::vector<uint8_t>(n * kSectorSize, fill); }

bool AllBytes(const uint8_t* p, size_t n, uint8_t value) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

// An image of n stamped sectors plus extraBytes of a partial sector.
std::string StampedImage(const std::string& name, uint64_t n, size_t extraBytes = 0) {
    // The string starts as zeros and the loop stamps whole sectors, so the extraBytes at the end
    // stay zero and belong to no sector number.
    std::string bytes(n * kSectorSize + extraBytes, '\0');
    for (uint64_t s = 0; s < n; ++s) MemoryDevice::Stamp(reinterpret_cast<uint8_t*>(bytes.data()) + s * kSectorSize, s);
    const std::string path = velta::test::ScratchDir(name) + "/image.img";
    velta::test::WriteFileBytes(path, bytes);
    return path;
}

}  // namespace

// The window covers disk sectors 100 to 149. A read of 10 from window sector 45 has 5 sectors
// inside it, so the disk is asked for 145 to 149, the other 5 are cleared, and the call still
// succeeds.
TEST(CBasicPartitionDevice, ReadPastWindowEndZeroFillsExactlyTheTail) {
    MemoryDevice disk = MemoryDevice::Stamped(1000);
    CBasicPartitionDevice window(&disk, 100, 50);
    auto buffer = Sectors(10);
    EXPECT_TRUE(window.ReadSectors(buffer.data(), 45, 10));
    ASSERT_EQ(disk.reads.back(), Read(145, 5));
    for (uint64_t i = 0; i < 5; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[i * kSectorSize], 145 + i));
    EXPECT_TRUE(AllBytes(&buffer[5 * kSectorSize], 5 * kSectorSize, 0));
}

// Clipping has limits: 51 sectors are more than the whole window of 50 even when starting at 0,
// and sector 50 is the first one past the end. Both are refused before the disk is asked and
// before the buffer is written, so the 0xCC fill survives.
TEST(CBasicPartitionDevice, RequestLongerThanWindowFailsUntouched) {
    MemoryDevice disk = MemoryDevice::Stamped(1000);
    CBasicPartitionDevice window(&disk, 100, 50);
    auto buffer = Sectors(51);
    EXPECT_FALSE(window.ReadSectors(buffer.data(), 0, 51));
    EXPECT_FALSE(window.ReadSectors(buffer.data(), 50, 1));
    EXPECT_TRUE(disk.reads.empty());
    EXPECT_TRUE(AllBytes(buffer.data(), buffer.size(), 0xCC));
}

// Disk sector 147 is window sector 47, inside the part that is really read, so the call fails. The
// 5 sectors past the window's end must be cleared all the same; what the first 5 hold after the
// failure is left open here.
TEST(CBasicPartitionDevice, FailedUnderlyingReadStillZeroFillsTail) {
    MemoryDevice disk = MemoryDevice::Stamped(1000);
    disk.AddBadSectors(147, 1);
    CBasicPartitionDevice window(&disk, 100, 50);
    auto buffer = Sectors(10);
    EXPECT_FALSE(window.ReadSectors(buffer.data(), 45, 10));
    EXPECT_TRUE(AllBytes(&buffer[5 * kSectorSize], 5 * kSectorSize, 0));
}

struct CacheCase {
    uint64_t first, count;
    // The reads expected to reach the wrapped device, in order; empty when the loaded block serves
    // the whole request.
    std::vector<std::pair<uint64_t, uint64_t>> wrappedReads;
};

class CacheTrace : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheTrace, ReadsAroundTheLoadedBlock) {
    const CacheCase& c = GetParam();
    MemoryDevice disk = MemoryDevice::Stamped(5000);
    CStorageDeviceWithCache cache(&disk);
    ASSERT_TRUE(cache.LoadBlock(2));
    // Loading the block is itself a read of the disk, so the log is emptied to leave just the
    // calls made by ReadSectors.
    disk.reads.clear();
    auto buffer = Sectors(c.count);
    EXPECT_TRUE(cache.ReadSectors(buffer.data(), c.first, c.count));
    EXPECT_EQ(disk.reads, c.wrappedReads);
    for (uint64_t i = 0; i < c.count; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[i * kSectorSize], c.first + i)) << i;
}

// Blocks are 1000 sectors long, so block 2 is 2000 to 2999. A read from 2990 takes 10 sectors from
// memory and asks the disk for 3000 to 3009. A read from 1990 starts before the block: it goes to
// the disk in two parts split at 2000, although the second part is loaded.
INSTANTIATE_TEST_SUITE_P(Cases, CacheTrace,
                         ::testing::Values(CacheCase{1990, 20, {{1990, 10}, {2000, 10}}},
                                           CacheCase{2990, 20, {{3000, 10}}},
                                           CacheCase{2100, 50, {}},
                                           CacheCase{3000, 5, {{3000, 5}}},
                                           CacheCase{100, 5, {{100, 5}}}),
                         [](const auto& info) { return "sectors" + std::to_string(info.param.first) + "_count" + std::to_string(info.param.count); });

// With 2500 sectors, block 2 starts at 2000 and has 500 left, so it is valid and its read is cut
// to 500. Block 3 would start at 3000, past the end, and is refused.
TEST(CStorageDeviceWithCache, LastPartialBlockLoadsClipped) {
    MemoryDevice disk = MemoryDevice::Stamped(2500);
    CStorageDeviceWithCache cache(&disk);
    EXPECT_TRUE(cache.IsValidBlock(2));
    EXPECT_FALSE(cache.IsValidBlock(3));
    ASSERT_TRUE(cache.LoadBlock(2));
    EXPECT_EQ(disk.reads.back(), Read(2000, 500));
    EXPECT_FALSE(cache.LoadBlock(3));
}

TEST(CStorageDeviceWithCache, FailedBlockReadGivesZerosNotThePreviousBlock) {
    MemoryDevice disk = MemoryDevice::Stamped(3000);
    disk.AddBadSectors(1500, 2);
    CStorageDeviceWithCache cache(&disk);
    ASSERT_TRUE(cache.LoadBlock(0));
    EXPECT_TRUE(cache.IsLoadedBlockIntact());
    // LoadBlock succeeds even though sectors 1500 and 1501 cannot be read. The loss shows in
    // IsLoadedBlockIntact alone, and the ReadSectors below also returns true, so a caller that
    // must tell lost sectors from real zeros has to ask.
    ASSERT_TRUE(cache.LoadBlock(1));
    EXPECT_FALSE(cache.IsLoadedBlockIntact());
    auto buffer = Sectors(1000);
    ASSERT_TRUE(cache.ReadSectors(buffer.data(), 1000, 1000));
    // Buffer index 499 is sector 1499, 500 and 501 are the bad pair, and 502 is sector 1502: the
    // readable sectors on both sides are kept, and just the bad ones are zeros.
    EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[499 * kSectorSize], 1499));
    EXPECT_TRUE(AllBytes(&buffer[500 * kSectorSize], 2 * kSectorSize, 0));
    EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[502 * kSectorSize], 1502));
}

TEST(CStorageDeviceWithCache, TheLastShortBlockIsFollowedByZerosNotThePreviousBlock) {
    MemoryDevice disk = MemoryDevice::Stamped(2500);
    CStorageDeviceWithCache cache(&disk);
    // Block 1 fills all 1000 sectors of the block memory with stamps first. Without it, the zeros
    // expected behind the 500 sectors of block 2 could simply be memory that was never written.
    ASSERT_TRUE(cache.LoadBlock(1));
    ASSERT_TRUE(cache.LoadBlock(2));
    const uint8_t* block = cache.ViewLoadedSectors(2000, 500, 1000 + kCacheSlackSectors);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(MemoryDevice::IsStamped(block + 499 * kSectorSize, 2499));
    EXPECT_TRUE(AllBytes(block + 500 * kSectorSize, (500 + kCacheSlackSectors) * kSectorSize, 0));
}

namespace {

struct ViewCase {
    const char* name;
    // padded is the full length the caller may look at, counted from first and including count,
    // not an amount added to it.
    uint64_t first, count, padded;
    bool inPlace;
};

class CacheView : public ::testing::TestWithParam<ViewCase> {};

}  // namespace

// Block 2 of 5000 stamped sectors is loaded: a view is its tail, with no more padding than the buffer holds.
TEST_P(CacheView, IsTheLoadedBlocksTailOrNothing) {
    const ViewCase& c = GetParam();
    MemoryDevice disk = MemoryDevice::Stamped(5000);
    CStorageDeviceWithCache cache(&disk);
    ASSERT_TRUE(cache.LoadBlock(2));
    const uint8_t* view = cache.ViewLoadedSectors(c.first, c.count, c.padded);
    EXPECT_EQ(view != nullptr, c.inPlace);
    // A refused view has nothing to inspect. This also ends the case whose padding is shorter than
    // its sectors, for which the subtraction below would wrap around.
    if (view == nullptr) return;
    for (uint64_t i = 0; i < c.count; ++i) ASSERT_TRUE(MemoryDevice::IsStamped(view + i * kSectorSize, c.first + i)) << i;
    EXPECT_TRUE(AllBytes(view + c.count * kSectorSize, (c.padded - c.count) * kSectorSize, 0));
}

// The buffer holds 1000 sectors and 16 of slack, so 1016 from sector 2000 fits and 1017 does not;
// from 2100 the limit is 900 + 16 = 916. A view of 2100 to 2199 is refused because sector 2200,
// not zeros, follows it in memory.
INSTANTIATE_TEST_SUITE_P(Cases, CacheView,
                         ::testing::Values(ViewCase{"wholeBlockWithSlack", 2000, 1000, 1016, true},
                                           ViewCase{"beyondTheSlack", 2000, 1000, 1017, false},
                                           ViewCase{"tail", 2100, 900, 916, true},
                                           ViewCase{"notTheTail", 2100, 100, 116, false},
                                           ViewCase{"startsBeforeTheBlock", 1999, 1001, 1001, false},
                                           ViewCase{"otherBlock", 3000, 1000, 1000, false},
                                           ViewCase{"paddingShorterThanTheSectors", 2000, 1000, 999, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchBlockReader, ReadsTheCachedBlockInPlaceAndCopiesAnythingElse) {
    MemoryDevice disk = MemoryDevice::Stamped(3000);
    CStorageDeviceWithCache cache(&disk);
    ASSERT_TRUE(cache.LoadBlock(1));
    disk.reads.clear();
    SearchBlockReader reader;
    // Equal pointers show that the reader handed out the cache's own memory, and the empty log
    // below shows that no disk read was needed.
    EXPECT_EQ(reader.Read(&cache, 1000, 1000, 1016), cache.ViewLoadedSectors(1000, 1000, 1016));
    EXPECT_TRUE(disk.reads.empty());

    // Not the loaded block, or a plain device: a copy, zeros behind it.
    for (IStorageDevice* device : {static_cast<IStorageDevice*>(&cache), static_cast<IStorageDevice*>(&disk)}) {
        // The cache holds block 1, so sector 2000 is outside it and both devices take the copying
        // path. The padded length of 26 leaves 16 zero sectors behind the 10 that are read.
        const uint8_t* copy = reader.Read(device, 2000, 10, 26);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, cache.ViewLoadedSectors(1000, 1000, 1016));
        for (uint64_t i = 0; i < 10; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(copy + i * kSectorSize, 2000 + i)) << i;
        EXPECT_TRUE(AllBytes(copy + 10 * kSectorSize, 16 * kSectorSize, 0));
    }
    // One bad sector inside 2400 to 2599 makes the whole request return nullptr rather than a
    // partly filled copy. The last call is refused because its padded length of 9 is less than its
    // 10 sectors.
    disk.AddBadSectors(2500, 1);
    EXPECT_EQ(reader.Read(&disk, 2400, 200, 216), nullptr);
    EXPECT_EQ(reader.Read(&disk, 0, 10, 9), nullptr);
}

TEST(CBufferStorageDevice, RingWrapsAfterThreeAppends) {
    CBufferStorageDevice ring;
    // Blocks of 4 sectors in a ring of 2, so 8 sectors are held. The third append drops block 0
    // and leaves sectors 4 to 11.
    ASSERT_TRUE(ring.Setup(0, 4, 2));
    auto block = Sectors(4);
    for (uint64_t b = 0; b < 3; ++b) {
        for (uint64_t s = 0; s < 4; ++s) MemoryDevice::Stamp(&block[s * kSectorSize], b * 4 + s);
        ring.AppendBlock(block.data());
    }
    EXPECT_EQ(ring.GetStartSector(), 4u);
    EXPECT_EQ(ring.GetTotalSectors(), 8u);
    EXPECT_TRUE(ring.IsFull());
    auto buffer = Sectors(4);
    // Sectors 6 to 9 run from block 1 into block 2, which took the slot of block 0 at the start of
    // the memory, so the copy has to wrap.
    ASSERT_TRUE(ring.ReadSectors(buffer.data(), 6, 4));
    for (uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[i * kSectorSize], 6 + i)) << i;
    // Sector 3 has been dropped, and 10 to 13 runs past the last held sector, 11. Unlike the
    // partition window, the ring does not clip a read that overruns its end: it fails.
    EXPECT_FALSE(ring.ReadSectors(buffer.data(), 3, 1));
    EXPECT_FALSE(ring.ReadSectors(buffer.data(), 10, 4));
}

// With spare blocks the window stays three blocks long, and a view taken earlier keeps its window's bytes while the
// ring goes on appending, until its oldest block's slot comes round again.
TEST(CBufferStorageDevice, AViewKeepsItsWindowWhileSpareBlocksAreAppended) {
    auto block = Sectors(4);
    const auto append = [&](CBufferStorageDevice& ring, uint64_t b) {
        for (uint64_t s = 0; s < 4; ++s) MemoryDevice::Stamp(&block[s * kSectorSize], b * 4 + s);
        ring.AppendBlock(block.data());
    };
    CBufferStorageDevice ring;
    // Three blocks in the window, a mirror of 6 sectors and 2 spare blocks, which makes five
    // slots. Block b lands in slot b mod 5, so after seven appends the window is blocks 4, 5 and 6
    // in slots 4, 0 and 1.
    ASSERT_TRUE(ring.Setup(0, 4, 3, 6, 2));
    for (uint64_t b = 0; b < 7; ++b) append(ring, b);
    ASSERT_TRUE(ring.IsFull());
    ASSERT_EQ(ring.GetStartSector(), 16u);
    ASSERT_EQ(ring.GetTotalSectors(), 12u);
    CBufferStorageDevice view = ring.View();
    // Two more blocks land in the spare slots; the view still reads 16 to 27, also across the ring's end.
    append(ring, 7);
    append(ring, 8);
    EXPECT_EQ(ring.GetStartSector(), 24u);
    EXPECT_EQ(view.GetStartSector(), 16u);
    EXPECT_EQ(view.GetTotalSectors(), 12u);
    auto buffer = Sectors(12);
    ASSERT_TRUE(view.ReadSectors(buffer.data(), 16, 12));
    for (uint64_t i = 0; i < 12; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[i * kSectorSize], 16 + i)) << i;
    // Runs starting at 16 to 19 cross the memory's end between 19 and 20. They can be contiguous
    // only because the mirror repeats the first sectors behind the end; a start at 19 needs 5 of
    // them.
    for (uint64_t first = 16; first + 6 <= 28; ++first) {
        const uint8_t* run = view.ViewSectors(first, 6);
        ASSERT_NE(run, nullptr) << first;
        for (uint64_t i = 0; i < 6; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(run + i * kSectorSize, first + i)) << first;
    }
    // Sector 28 is by now in the ring but not in the view, whose window stays as it was when
    // taken.
    EXPECT_FALSE(view.ReadSectors(buffer.data(), 28, 1));
    // The ring itself reads its own window, and a closed view leaves the ring's memory alone.
    ASSERT_TRUE(ring.ReadSectors(buffer.data(), 24, 12));
    for (uint64_t i = 0; i < 12; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[i * kSectorSize], 24 + i)) << i;
    view.Close();
    ASSERT_TRUE(ring.ReadSectors(buffer.data(), 30, 4));
    EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[0], 30));
}

// A pointer can be given only for sectors that lie next to each other in memory. The same ring is
// tried with no mirror and with one of 6 sectors, and just the run that crosses the end may
// differ.
TEST(CBufferStorageDevice, ViewsHeldSectorsInPlaceAndAcrossTheEndOnlyWithAMirror) {
    auto block = Sectors(4);
    for (uint64_t mirror : {0u, 6u}) {
        CBufferStorageDevice ring;
        ASSERT_TRUE(ring.Setup(0, 4, 3, mirror));
        for (uint64_t b = 0; b < 5; ++b) {
            for (uint64_t s = 0; s < 4; ++s) MemoryDevice::Stamp(&block[s * kSectorSize], b * 4 + s);
            ring.AppendBlock(block.data());
        }
        // Held: 8 to 19, the oldest block in the memory's last slot.
        ASSERT_EQ(ring.GetStartSector(), 8u);
        const uint8_t* inPlace = ring.ViewSectors(9, 3);
        ASSERT_NE(inPlace, nullptr);
        EXPECT_TRUE(MemoryDevice::IsStamped(inPlace + 2 * kSectorSize, 11));
        // Sectors 10 and 11 end the last slot, and 12 to 15 are in the first, so this run needs 4
        // mirrored sectors.
        const uint8_t* wrapping = ring.ViewSectors(10, 6);
        if (mirror == 0) {
            EXPECT_EQ(wrapping, nullptr);
        } else {
            ASSERT_NE(wrapping, nullptr);
            for (uint64_t i = 0; i < 6; ++i) EXPECT_TRUE(MemoryDevice::IsStamped(wrapping + i * kSectorSize, 10 + i)) << i;
        }
        // These fail with or without a mirror: 13 sectors exceed the 12 held, 7 has been dropped,
        // and 18 to 20 ends one sector past the last held.
        EXPECT_EQ(ring.ViewSectors(8, 13), nullptr);
        EXPECT_EQ(ring.ViewSectors(7, 2), nullptr);
        EXPECT_EQ(ring.ViewSectors(18, 3), nullptr);
    }
}

// After one append just sectors 0 to 3 are held, so sector 4 is refused although the ring has room
// for 12.
TEST(CBufferStorageDevice, ReadsBeforeTheFirstWrap) {
    CBufferStorageDevice ring;
    ASSERT_TRUE(ring.Setup(0, 4, 3));
    auto block = Sectors(4);
    for (uint64_t s = 0; s < 4; ++s) MemoryDevice::Stamp(&block[s * kSectorSize], s);
    ring.AppendBlock(block.data());
    auto buffer = Sectors(2);
    ASSERT_TRUE(ring.ReadSectors(buffer.data(), 1, 2));
    EXPECT_TRUE(MemoryDevice::IsStamped(buffer.data(), 1));
    EXPECT_FALSE(ring.ReadSectors(buffer.data(), 4, 1));
}

// 1000 bytes are one sector of 512 and 488 left over, so the size is 1. A request for 2 sectors
// from 0 fails as a whole instead of being clipped and padded.
TEST(CImageFileDevice, PartialSectorIsLeftOutAndShortReadsFail) {
    const std::string small = velta::test::ScratchDir("image-1000") + "/small.img";
    velta::test::WriteFileBytes(small, std::string(1000, 'x'));
    CImageFileDevice device(small.c_str());
    EXPECT_EQ(device.GetTotalSectors(), 1u);
    auto buffer = Sectors(2);
    EXPECT_TRUE(device.ReadSectors(buffer.data(), 0, 1));
    EXPECT_FALSE(device.ReadSectors(buffer.data(), 1, 1));
    EXPECT_FALSE(device.ReadSectors(buffer.data(), 0, 2));
}

TEST(CImageFileDevice, LongPathsAreAccepted) {
    std::string dir = velta::test::ScratchDir("long-path");
    while (dir.size() < 300) dir += "/abcdefghijklmnopqrstuvwxyz";
    // The length comes from many short directories, since file systems commonly limit a single
    // name to about 255 characters. The finished path is longer than 300.
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/x.img";
    velta::test::WriteFileBytes(path, std::string(2048, 'y'));
    CImageFileDevice device(path.c_str());
    EXPECT_EQ(device.GetTotalSectors(), 4u);
}

class DiskOverImages : public ::testing::Test {
protected:
    void SetUp() override {
        // 100 whole sectors and 100 stray bytes, which must not count towards the disk's size.
        m_image = StampedImage("disk-images", 100, 100);
        velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(m_image + ",bus=7,vendor=Acme  Corp,product=  Stick"));
    }
    // The backend is shared by every CDiskDevice, so it is taken away again before another test
    // runs.
    void TearDown() override { velta::SetDiskBackend(nullptr); }
    std::string m_image;
};

TEST_F(DiskOverImages, NoReadBeforeSizeIsKnownThenClippedReadZeroesTail) {
    CDiskDevice disk(0);
    ASSERT_TRUE(disk.IsOpen());
    auto buffer = Sectors(10);
    // Sector 0 exists, yet the read fails because the size has not been asked for. GetTotalSectors
    // on the next line is what makes reads work, so callers must call it first.
    EXPECT_FALSE(disk.ReadSectors(buffer.data(), 0, 1));
    EXPECT_EQ(disk.GetTotalSectors(), 100u);
    // Sectors 95 to 99 exist, so buffer index 4 is the last real one and the other 5 are past the
    // end. A start at 100 has no sector to give and fails.
    EXPECT_TRUE(disk.ReadSectors(buffer.data(), 95, 10));
    EXPECT_TRUE(MemoryDevice::IsStamped(&buffer[4 * kSectorSize], 99));
    // What lies past the end is zeros, never what the buffer held before.
    EXPECT_TRUE(AllBytes(&buffer[5 * kSectorSize], 5 * kSectorSize, 0));
    EXPECT_FALSE(disk.ReadSectors(buffer.data(), 100, 1));
    // An empty read has nothing to fail, as on an image file.
    EXPECT_TRUE(disk.ReadSectors(buffer.data(), 0, 0));
}

TEST_F(DiskOverImages, IdentityAndNumbering) {
    CDiskDevice disk(0);
    DiskInfo info;
    ASSERT_TRUE(disk.GetDiskInfo(&info));
    EXPECT_EQ(info.busType, 7u);
    // The backend was given "Acme  Corp" and "  Stick": what follows the double space is dropped,
    // one space stays after the vendor, and a product that begins with the double space comes out
    // empty.
    EXPECT_STREQ(info.vendor, "Acme ");
    EXPECT_STREQ(info.product, "");
    EXPECT_STREQ(info.busName, "USB Device");
    EXPECT_EQ(disk.GetTracksPerCylinder(), 255u);
    EXPECT_EQ(disk.GetDiskNumber(), 0);
    // The backend lists one image, so number 0 is the single disk that opens; a number without an
    // image and a negative one are both refused.
    EXPECT_FALSE(CDiskDevice(1).IsOpen());
    EXPECT_FALSE(CDiskDevice(20).Open());
    EXPECT_FALSE(CDiskDevice(-1).Open());
}

TEST(CVolumeDevice, LetterEitherCaseOpensAndDigitsAreRefused) {
    const std::string image = StampedImage("volume-letter", 64);
    // The path is registered under the capital letter and opened through the small one, so the
    // lookup has to ignore case.
    velta::SetDevicePathOfLetter('Q', image);
    CVolumeDevice lower('q');
    EXPECT_TRUE(lower.IsOpen());
    EXPECT_EQ(lower.GetTotalSectors(), 64u);
    auto buffer = Sectors(2);
    // 62 and 63 are the last two of 64 sectors. Starting one later overruns the end by one, and
    // the volume fails the read where CDiskDevice would clip it.
    EXPECT_TRUE(lower.ReadSectors(buffer.data(), 62, 2));
    EXPECT_FALSE(lower.ReadSectors(buffer.data(), 63, 2));
    EXPECT_FALSE(CVolumeDevice('1').IsOpen());
    velta::SetDevicePathOfLetter('Q', "");
}
