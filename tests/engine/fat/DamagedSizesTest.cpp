// Sizes a damaged boot sector or a stored candidate gives (a FAT longer than its volume, a FAT12/16 root past it) are
// bounded by the volume and the device before anything is allocated, with the allocation guard active.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FatTestSupport.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/fat/FATCompleteTree.h"
#include "engine/fat/FATTable.h"
#include "engine/model/CFileNode.h"
#include "support/AllocationCap.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"

using namespace velta::test;

namespace {

constexpr size_t kCap = 16u << 20;

// An exFAT boot sector at sector at: FAT at 24, cluster heap at 280 with 200 one-sector clusters, root cluster 4.
void PutExFatBoot(MemoryDevice& device, uint64_t at, uint64_t volumeLength, uint32_t fatLength) {
    uint8_t* s = device.Sector(at);
    s[0] = 0xEB, s[1] = 0x76, s[2] = 0x90;
    std::memcpy(s + 3, "EXFAT   ", 8);
    PutLe64(s + 72, volumeLength);
    PutLe32(s + 80, 24);
    PutLe32(s + 84, fatLength);
    PutLe32(s + 88, 280);
    PutLe32(s + 92, 200);
    PutLe32(s + 96, 4);
    s[108] = 9, s[109] = 0, s[110] = 1;
    s[510] = 0x55, s[511] = 0xAA;
}

}  // namespace

// A fuzzed 161 KB image: the main boot sector claims a FAT of 0x1000100 sectors (8 GiB) on a 480-sector volume, the
// backup one a FAT of 256. The deep scan and every candidate's tree run with no large allocation.
TEST(FatDamagedSizes, ExFatTableLongerThanItsVolumeIsNeverAllocated) {
    MemoryDevice device(322);
    PutExFatBoot(device, 0, 480, 0x1000100);
    PutExFatBoot(device, 12, 480, 256);
    PutLe32(device.Sector(24), 0xFFFFFFF8);
    PutLe32(device.Sector(24) + 4, 0xFFFFFFFF);
    PutLe32(device.Sector(24) + 16, 0xFFFFFFFF);
    ExpectNoAllocationAbove(kCap, [&] {
        CFATSearchController searcher;
        searcher.SetDevice(&device);
        searcher.Prepare();
        SearchStats stats;
        searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats);
        CandidateList found;
        searcher.CollectPartitions(found);
        for (size_t i = 0; i < found.size(); ++i) searcher.BuildFileTree(found[i], &device, 0, nullptr);
        for (CSearchedPartitionInfo* c : found) delete c;
    });
}

struct DamagedCandidate {
    const char* name;
    uint32_t type;
    uint32_t sectorsPerFat;
    uint32_t rootDirectory;
    uint32_t flags;
    bool expectTable;
};

class FatTableBounds : public ::testing::TestWithParam<DamagedCandidate> {};

// A stored candidate on a 1,100-sector device: a volume of 1,000 sectors from 0, data from sector 100. The copies a
// build would read lie whole on the volume, or are never allocated; the root directory of FAT12/16 likewise.
TEST_P(FatTableBounds, CopiesAndRootOutsideTheVolumeAreNeverRead) {
    const DamagedCandidate& p = GetParam();
    MemoryDevice device(1100);
    // Table starts of every kind in both copies where they would lie.
    for (uint64_t s : {1ull, 1ull + p.sectorsPerFat}) {
        if (s >= device.GetTotalSectors()) continue;
        PutLe32(device.Sector(s), 0xFFFFFFF8);
        PutLe32(device.Sector(s) + 4, 0xFFFFFFFF);
    }
    CFATSearchedPartitionInfo c;
    c.fileSystemType = p.type;
    c.sectorsPerCluster = 1;
    c.startSector = 0;
    c.totalSectors = 1000;
    c.cluster0Sector = 100;
    c.reservedSectors = 1;
    c.sectorsPerFat = p.sectorsPerFat;
    c.rootDirectory = p.rootDirectory;
    c.evidenceFlags = p.flags | kFATEvidenceFirstCopyUsed | kFATEvidenceSecondCopyUsed;
    const velta::Result<FatLayout> layout = FatLayoutFromCandidate(c, true);
    ASSERT_TRUE(layout.ok());
    std::unique_ptr<CDoubleFATTable> table(CreateDoubleFatTable(&device, layout.value(), true, true));
    EXPECT_EQ(table->HasFirst() || table->HasSecond(), p.expectTable);
    ExpectNoAllocationAbove(kCap, [&] {
        FATDirSectorMap records;
        if (p.type == kFsExFat) CompleteBuildExFATTree(&c, nullptr, records, nullptr, &device, 0, nullptr);
        else CompleteBuildFATTree(&c, nullptr, records, nullptr, &device, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, FatTableBounds,
    ::testing::Values(
        DamagedCandidate{"fat16TableOfTheVolume", kFsFat16, 40, 0, kFATEvidenceFAT16Boot, true},
        DamagedCandidate{"fat16RootOf4GSectors", kFsFat16, 40, 0xFFFFFFFF, kFATEvidenceFAT16Boot, true},
        DamagedCandidate{"fat32TableOf120000Sectors", kFsFat32, 120000, 2, kFATEvidenceFAT32Boot, false},
        DamagedCandidate{"exFatTableOf8GiB", kFsExFat, 0x1000100, 4, kFATEvidenceExFATBoot, false},
        DamagedCandidate{"exFatTableOfTheVolume", kFsExFat, 256, 4, kFATEvidenceExFATBoot, true}),
    velta::test::ParamName());

// A stored FAT16 candidate on a 2 GiB sparse device whose root directory fits the volume but is larger than a
// boot sector's 16-bit entry count can make it: the root is not read, rather than allocated in one piece.
TEST(FatDamagedSizes, StoredRootLargerThanAnyBootSectorGivesIsNeverAllocated) {
    MemoryDevice device(1100);
    device.PadWithZeros(1u << 22);
    CFATSearchedPartitionInfo c;
    c.fileSystemType = kFsFat16;
    c.sectorsPerCluster = 64;
    c.startSector = 0;
    c.totalSectors = 1 << 22;
    c.cluster0Sector = (1 << 21) + 100;
    c.reservedSectors = 1;
    c.sectorsPerFat = 40;
    c.rootDirectory = 1 << 21;  // 1 GiB
    c.evidenceFlags = kFATEvidenceFAT16Boot;
    ExpectNoAllocationAbove(kCap, [&] {
        FATDirSectorMap records;
        CompleteBuildFATTree(&c, nullptr, records, nullptr, &device, 0);
    });
}
