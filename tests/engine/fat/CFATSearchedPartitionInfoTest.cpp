// The FAT candidate record and the FAT search's directory records: golden bytes and round trips.
#include <gtest/gtest.h>

#include "engine/MemoryStream.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"

using velta::test::MemoryStream;

// Pins the stored layout, since changing the order or width of a field would make already saved
// records unreadable.
TEST(FATSearchedPartition, StoredBytesAfterTheCommonFields) {
    CFATSearchedPartitionInfo info;
    EXPECT_EQ(info.GetKind(), kSearchedPartitionFAT);
    info.fileSystemType = 2;
    info.sectorsPerCluster = 8;
    info.startSector = 2048;
    info.reservedSectors = 32;
    info.sectorsPerFat = 0x1234;
    info.clusterCount = 0x00ABCDEF;
    info.rootDirectory = 2;
    info.evidenceFlags = 0xC0F;
    MemoryStream s;
    info.Save(&s);
    ASSERT_EQ(s.data.size(), 92u);
    // The common fields take the first 72 bytes, start sector and cluster size among them. The
    // remaining 20 are five little-endian 32-bit values, from reservedSectors to evidenceFlags.
    const std::vector<uint8_t> own(s.data.begin() + 72, s.data.end());
    EXPECT_EQ(own, (std::vector<uint8_t>{0x20, 0, 0, 0, 0x34, 0x12, 0, 0, 0xEF, 0xCD, 0xAB, 0, 2, 0, 0, 0, 0x0F, 0x0C, 0, 0}));
    CFATSearchedPartitionInfo back;
    back.Load(&s);
    EXPECT_EQ(back.startSector, 2048);
    EXPECT_EQ(back.sectorsPerCluster, 8u);
    EXPECT_EQ(back.reservedSectors, 32u);
    EXPECT_EQ(back.sectorsPerFat, 0x1234u);
    EXPECT_EQ(back.clusterCount, 0x00ABCDEFu);
    EXPECT_EQ(back.rootDirectory, 2u);
    EXPECT_EQ(back.evidenceFlags, 0xC0Fu);
    // Load has to consume exactly the 92 bytes Save wrote, or a record following in the same
    // stream would be read from the wrong place.
    EXPECT_EQ(s.position, 92u);
    std::unique_ptr<CFATSearchedPartitionInfo> made(CreateFATSearchedPartitionInfo());
    EXPECT_EQ(made->evidenceFlags, 0u);
}

TEST(FATSearchedPartition, DirectoryRecordsAreSixteenBytes) {
    // Each byte of the sector number differs, so a wrong byte order shows up in the encoded form.
    const FATDirSectorRecord sector{0x0102030405060708ll, 0xFFFFFFFF, 3};
    uint8_t out[16];
    sector.Encode(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16),
              (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}));
    const FATDirSectorRecord again = FATDirSectorRecord::Decode(out);
    EXPECT_EQ(again.sector, sector.sector);
    EXPECT_EQ(again.a, 0xFFFFFFFFu);
    EXPECT_EQ(again.b, 3u);

    ExFATDirRecord set;
    // Both fields get the same value because the record has room for it only once, in its last
    // four bytes; decoding gives the key back from there.
    set.key = set.firstCluster = 0x11223344;
    set.sector = 4096;
    set.offset = 96;
    set.Encode(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16),
              (std::vector<uint8_t>{0, 0x10, 0, 0, 0, 0, 0, 0, 96, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    const ExFATDirRecord back = ExFATDirRecord::Decode(out);
    EXPECT_EQ(back.key, 0x11223344u);
    EXPECT_EQ(back.sector, 4096);
    EXPECT_EQ(back.offset, 96u);
}
