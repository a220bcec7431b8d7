// The analysers' window reader over image-like devices, the ring of recent blocks and bad sectors.
#include "raw/SectorWindowReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "storage/device/CBufferStorageDevice.h"
#include "support/BadSectorReads.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

namespace {

// The window holds sector at offset, and the reader there has at least 512 bytes.
bool StampedAt(SectorWindowReader& r, uint64_t offset, uint64_t sector) {
    const std::optional<velta::ByteReader> at = r.GetAt(offset);
    return at && at->size() >= 512 && MemoryDevice::IsStamped(at->data() - offset % 512, sector);
}

}  // namespace

TEST(SectorWindowReader, HitNearTheEndOfAnImageReadsWhatIsLeft) {
    RawWindowLease lease;
    ASSERT_TRUE(lease.Held());
    MemoryDevice device = MemoryDevice::Stamped(3000);
    SectorWindowReader r(&device, 2500);
    EXPECT_TRUE(StampedAt(r, 0, 2500));
    EXPECT_TRUE(StampedAt(r, 499 * 512 + 17, 2999));
    // Of the last sector 495 bytes were delivered; the reader goes on over zeros, never past the buffer.
    EXPECT_EQ(r.GetSpan(499 * 512 + 17).size(), 495u);
    std::optional<velta::ByteReader> tail = r.GetAt(499 * 512 + 17);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->size(), kRawWindowBufferSectors * 512 - (499 * 512 + 17));
    EXPECT_EQ(tail->be32(495), 0u);
    EXPECT_TRUE(tail->ok());
    EXPECT_EQ(tail->u8(tail->size()), 0u);
    EXPECT_FALSE(tail->ok());
    EXPECT_FALSE(r.GetAt(500 * 512).has_value());
    EXPECT_FALSE(r.PastDeviceEnd(499 * 512 + 511));
    EXPECT_TRUE(r.PastDeviceEnd(500 * 512));
    // Only what lies on the device is asked for.
    EXPECT_EQ(device.reads, (std::vector<std::pair<uint64_t, uint64_t>>{{2500, 500}}));
    EXPECT_FALSE(r.GetAt(kRawWindowBytes).has_value());
    EXPECT_FALSE(r.GetAt(~0ull).has_value());
}

TEST(SectorWindowReader, RingNumbersSectorsFromItsWindowStart) {
    RawWindowLease lease;
    CBufferStorageDevice ring;
    ASSERT_TRUE(ring.Setup(10000, 100, 20));
    std::vector<uint8_t> block(100 * 512);
    for (uint64_t b = 0; b < 25; ++b) {
        for (uint64_t s = 0; s < 100; ++s) MemoryDevice::Stamp(block.data() + s * 512, 10000 + b * 100 + s);
        ring.AppendBlock(block.data());
    }
    ASSERT_EQ(ring.GetStartSector(), 10500u);
    SectorWindowReader r(&ring, 11800);
    EXPECT_TRUE(StampedAt(r, 0, 11800));
    EXPECT_TRUE(StampedAt(r, 699 * 512, 12499));
    EXPECT_FALSE(r.GetAt(700 * 512).has_value());
    EXPECT_FALSE(r.PastDeviceEnd(700 * 512)) << "the ring ends where the scan has got to";
    SectorWindowReader early(&ring, 10500);
    EXPECT_TRUE(StampedAt(early, 1024 * 512, 11524));
    EXPECT_TRUE(StampedAt(early, 1999 * 512, 12499));
}

// Windows the ring holds whole are read where they lie, also across the end of its memory; others are copied.
TEST(SectorWindowReader, RingWindowsAreReadInPlaceAlsoWhereTheyWrap) {
    RawWindowLease lease;
    CBufferStorageDevice ring;
    ASSERT_TRUE(ring.Setup(0, 1000, 20, kRawWindowBufferSectors));
    std::vector<uint8_t> block(1000 * 512);
    for (uint64_t b = 0; b < 33; ++b) {
        for (uint64_t s = 0; s < 1000; ++s) MemoryDevice::Stamp(block.data() + s * 512, b * 1000 + s);
        ring.AppendBlock(block.data());
    }
    ASSERT_EQ(ring.GetStartSector(), 13000u);
    // The oldest block sits in the middle of the memory: a window from 19500 on runs past its end.
    for (uint64_t start : {13000u, 19500u, 19999u, 20400u, 31975u}) {
        SectorWindowReader r(&ring, start);
        const std::span<const uint8_t> first = r.GetSpan(0);
        ASSERT_EQ(first.size(), kRawWindowBufferSectors * 512u) << start;
        EXPECT_EQ(first.data(), ring.ViewSectors(start, kRawWindowBufferSectors)) << start;
        for (uint64_t s = 0; s < kRawWindowBufferSectors; s += 31) EXPECT_TRUE(StampedAt(r, s * 512, start + s)) << start + s;
        EXPECT_TRUE(StampedAt(r, 1024 * 512, start + 1024));
    }
    // Fewer sectors than a window left: copied, zeros behind them.
    SectorWindowReader tail(&ring, 32500);
    ASSERT_EQ(tail.GetSpan(0).size(), 500u * 512);
    EXPECT_NE(tail.GetSpan(0).data(), ring.ViewSectors(32500, 500));
    EXPECT_TRUE(StampedAt(tail, 499 * 512, 32999));
    EXPECT_EQ(tail.GetAt(0)->size(), kRawWindowBufferSectors * 512u);
}

// Unreadable sectors inside the device read as zeros, as the trees' reads give them, and the window goes on past
// them; each is asked for twice, by the window's read and by its own.
TEST(SectorWindowReader, BadSectorsReadAsZerosAndTheWindowGoesOn) {
    RawWindowLease lease;
    MemoryDevice device = MemoryDevice::Stamped(10000);
    SectorWindowReader r(&device, 4000);
    EXPECT_TRUE(StampedAt(r, 0, 4000));
    EXPECT_FALSE(r.UnreadableInsideDevice(0));
    device.AddBadSectors(5200, 1);
    SectorWindowReader bad(&device, 4500);
    EXPECT_TRUE(StampedAt(bad, 0, 4500));
    EXPECT_TRUE(StampedAt(bad, 699 * 512, 5199));
    const std::optional<velta::ByteReader> zeros = bad.GetAt(700 * 512);
    ASSERT_TRUE(zeros.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zeros->data()), 512), std::string(512, '\0'));
    EXPECT_TRUE(bad.UnreadableInsideDevice(700 * 512 + 100));
    EXPECT_FALSE(bad.UnreadableInsideDevice(701 * 512));
    EXPECT_TRUE(StampedAt(bad, 701 * 512, 5201));
    EXPECT_TRUE(StampedAt(bad, 1000 * 512, 5500));
    EXPECT_FALSE(bad.PastDeviceEnd(700 * 512));
    EXPECT_EQ(velta::test::ReadsTouching(device, 5200), 2u);
    device.AddBadSectors(4500, 1);
    SectorWindowReader first(&device, 4500);
    ASSERT_TRUE(first.GetAt(0).has_value());
    EXPECT_TRUE(first.UnreadableInsideDevice(0));
    EXPECT_TRUE(StampedAt(first, 512, 4501));
}

TEST(SectorWindowReader, AReaderWhoseWindowWasReplacedLoadsAgain) {
    RawWindowLease lease;
    MemoryDevice device = MemoryDevice::Stamped(100000);
    SectorWindowReader a(&device, 0);
    SectorWindowReader b(&device, 50000);
    EXPECT_TRUE(StampedAt(a, 10, 0));
    EXPECT_TRUE(StampedAt(b, 10, 50000));
    EXPECT_TRUE(StampedAt(a, 512, 1));
    EXPECT_EQ(device.reads.size(), 3u);
    EXPECT_TRUE(StampedAt(a, 1024, 2));
    EXPECT_EQ(device.reads.size(), 3u);
}

TEST(SectorWindowReader, OneJobAtATime) {
    MemoryDevice device = MemoryDevice::Stamped(100);
    SectorWindowReader r(&device, 0);
    EXPECT_FALSE(r.GetAt(0).has_value()) << "no lease held";
    {
        RawWindowLease first;
        ASSERT_TRUE(first.Held());
        RawWindowLease second;
        EXPECT_FALSE(second.Held());
        bool otherThreadGot = true;
        bool otherRead = true;
        std::thread([&] {
            RawWindowLease other;
            otherThreadGot = other.Held();
            SectorWindowReader o(&device, 0);
            otherRead = o.GetAt(0).has_value();
        }).join();
        EXPECT_FALSE(otherThreadGot);
        EXPECT_FALSE(otherRead);
        EXPECT_TRUE(r.GetAt(0).has_value());
    }
    RawWindowLease again;
    EXPECT_TRUE(again.Held());
}
