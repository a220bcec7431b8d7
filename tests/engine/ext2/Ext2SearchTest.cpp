// The Ext2 searcher over partitioned disks made with sfdisk and mke2fs -E offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "Ext2Fixtures.h"
#include "engine/MemoryStream.h"
#include "engine/ext2/CEXT2SearchController.h"
#include "storage/device/CStorageDeviceWithCache.h"
#include "engine/ext2/CExt2FileSystem.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "platform/ByteReader.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "support/AllocationCap.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"


using velta::test::MemoryStream;

namespace {

// Checks the search for Ext2 and Ext3 volumes on whole disks, from raw sectors up to the listed
// files. MakeDisk builds a disk image with one partition, a MemoryDevice serves it, and RunScan
// feeds it to the search controller in steps of 1000 sectors and collects the candidates into a
// Scan, which owns them. Tests damage superblock copies in between to see which start, sightings
// and score come out. Later tests write the disk to a file and run the probe program on it,
// comparing its printed lines.
constexpr uint64_t kStart = 2048;
constexpr uint64_t kSectors = 32768;  // 16 MiB

// A 24 MiB disk with one partition at sector 2048 holding the file system.
std::vector<uint8_t> MakeDisk(const std::string& name, const std::string& options) {
    // The scratch folder is named after the test's own label, so tests that use different labels
    // do not overwrite each other's disk.
    const std::string dir = velta::test::ScratchDir("ext2-disk-" + name);
    // The offset 1048576 is 2048 × 512, the partition's first byte. The explicit size of 16M keeps
    // the file system to 32768 sectors, ending at sector 34816 of the disk's 49152.
    const std::string cmd = "cd '" + dir + "' && mkdir -p src/sub && head -c 9000 /dev/urandom > src/sub/f.bin && "
                            "echo note > src/n.txt && truncate -s 24M disk && "
                            "printf 'start=2048, size=32768, type=83\\n' | sfdisk -q disk >/dev/null && "
                            "E2FSPROGS_FAKE_TIME=1600000000 mke2fs -q -F " + options +
                            " -U 0b1e2d3c-4a5b-6c7d-8e9f-a0b1c2d3e4f5 -E offset=1048576 -d src disk 16M >/dev/null 2>&1";
    EXPECT_EQ(velta::test::RunShell(cmd), 0) << cmd;
    return ext2test::ReadImage(dir + "/disk");
}

// Owns the candidates that CollectPartitions puts in the list and deletes them at the end of the
// test. It must not be copied, since both copies would delete the same pointers.
struct Scan {
    CEXT2SearchController controller;
    CandidateList candidates;
    ~Scan() {
        for (CSearchedPartitionInfo* c : candidates) delete c;
    }
    CExt2SearchedPartitionInfo* First() const {
        // The cast relies on the list being filled by the Ext2 controller alone.
        return candidates.empty() ? nullptr : static_cast<CExt2SearchedPartitionInfo*>(candidates.front());
    }
};

// Runs the controller's whole sequence: device and step, Prepare, the sectors in ascending order,
// EndSearch, then CollectPartitions. A failed ASSERT here leaves only this function, so callers
// check the candidate count themselves before they use First.
void RunScan(IStorageDevice* device, Scan& scan) {
    scan.controller.SetDevice(device);
    scan.controller.SetStepSectors(1000);
    ASSERT_TRUE(scan.controller.Prepare());
    const uint64_t total = device->GetTotalSectors();
    for (uint64_t first = 0; first < total; first += 1000) {
        // The last step is shorter: on 49152 sectors it begins at 49000 and covers 152.
        EXPECT_TRUE(scan.controller.AnalyzeSectors(first, std::min<uint64_t>(1000, total - first), nullptr));
    }
    scan.controller.EndSearch();
    scan.controller.CollectPartitions(scan.candidates);
}

void ZeroSuperblockOfGroup(std::vector<uint8_t>& disk, uint32_t group, uint32_t blockBytes, uint32_t blocksPerGroup) {
    const uint64_t firstDataBlock = blockBytes == 1024 ? 1 : 0;
    // With 1 KiB blocks the first data block is 1, so the copy in group 1 of 2048 blocks lies in
    // block 2049 of the volume. With larger blocks the groups start at block 0.
    uint64_t byte = kStart * 512 + (group * static_cast<uint64_t>(blocksPerGroup) + firstDataBlock) * blockBytes;
    // The primary copy lies 1024 bytes into the volume whatever the block size. With 4 KiB blocks
    // the formula above would give byte 0 and miss it.
    if (group == 0) byte = kStart * 512 + 1024;
    std::memset(disk.data() + byte, 0, 1024);
}

// Scans an undamaged volume with 128-byte and with 256-byte inodes. The primary copy and the four
// backups must merge into one candidate with 5 sightings, not give five candidates.
TEST(Ext2Search, FindsThePartitionWithItsBackupsAndScoresIt) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "sfdisk"}));
    struct Case {
        const char* name;
        const char* options;
        uint32_t sightings;
        int64_t score;
    };
    // 1 KiB blocks, 2048 a group: 8 groups, backups in groups 1, 3, 5 and 7.
    for (const Case& c : {Case{"i128", "-t ext2 -b 1024 -I 128 -g 2048", 5, 100},
                          Case{"i256", "-t ext3 -b 1024 -I 256 -g 2048", 5, 100}}) {
        MemoryDevice disk(MakeDisk(c.name, c.options));
        Scan scan;
        RunScan(&disk, scan);
        ASSERT_EQ(scan.candidates.size(), 1u) << c.name;
        const CExt2SearchedPartitionInfo* found = scan.First();
        EXPECT_EQ(found->startSector, static_cast<int64_t>(kStart)) << c.name;
        // Two sectors past the start, where the primary superblock lies: this field holds the
        // position of the copy that was found, as the test with a lost primary shows.
        EXPECT_EQ(found->cluster0Sector, static_cast<int64_t>(kStart + 2)) << c.name;
        EXPECT_EQ(found->totalSectors, static_cast<int64_t>(kSectors)) << c.name;
        EXPECT_EQ(found->sectorsPerCluster, 2u) << c.name;
        EXPECT_EQ(found->sightings, c.sightings) << c.name;
        EXPECT_EQ(found->searcherScore, c.score) << c.name;
    }
}

// The deep scan hands the searcher blocks of 1000 sectors through its cache: a superblock window that begins near
// the end of one block and ends in the next is found as an aligned one is.
TEST(Ext2Search, WindowsAcrossBlockBoundariesFindEveryCopy) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "sfdisk"}));
    const std::vector<uint8_t> aligned = MakeDisk("shifted", "-t ext2 -b 1024 -I 128 -g 2048");
    // Shift 0 is the control, with the primary copy well inside a block. At 945 it begins at
    // sector 2995, five sectors before the boundary at 3000, and at 951 at sector 3001, just
    // behind it.
    for (const uint64_t shift : {uint64_t{0}, uint64_t{945}, uint64_t{951}}) {
        // The primary copy's window starts at 2050 + shift: sectors 995 and 1001 of their blocks for the shifts.
        std::vector<uint8_t> bytes(shift * 512, 0);
        // The zeros in front move the partition table along with the volume, so the expected start
        // is 2048 + shift, which is 2993 for 945.
        bytes.insert(bytes.end(), aligned.begin(), aligned.end());
        MemoryDevice disk(bytes);
        CStorageDeviceWithCache cache(&disk);
        // The cache block has the same size as the search step, so one loaded block covers exactly
        // the range analyzed next.
        ASSERT_TRUE(cache.SetBlockSize(1000));
        Scan scan;
        scan.controller.SetDevice(&cache);
        scan.controller.SetStepSectors(1000);
        ASSERT_TRUE(scan.controller.Prepare());
        const uint64_t total = cache.GetTotalSectors();
        for (uint64_t first = 0; first < total; first += 1000) {
            // Loaded before the same range is analyzed. The step of 1000 makes the division exact,
            // so sector 3000 asks for block 3.
            ASSERT_TRUE(cache.LoadBlock(first / 1000));
            EXPECT_TRUE(scan.controller.AnalyzeSectors(first, std::min<uint64_t>(1000, total - first), nullptr));
        }
        scan.controller.EndSearch();
        scan.controller.CollectPartitions(scan.candidates);
        ASSERT_EQ(scan.candidates.size(), 1u) << shift;
        EXPECT_EQ(scan.First()->startSector, static_cast<int64_t>(kStart + shift)) << shift;
        EXPECT_EQ(scan.First()->sightings, 5u) << shift;
        EXPECT_EQ(scan.First()->searcherScore, 100) << shift;
    }
}

TEST(Ext2Search, OnlyThePrimaryLeftScoresSixty) {
    std::vector<uint8_t> bytes = MakeDisk("primary", "-t ext2 -b 1024 -I 128 -g 2048");
    // Of the eight groups only these carry backups, so wiping them leaves the primary as the
    // single sighting.
    for (uint32_t g : {1u, 3u, 5u, 7u}) ZeroSuperblockOfGroup(bytes, g, 1024, 2048);
    MemoryDevice disk(bytes);
    Scan scan;
    RunScan(&disk, scan);
    ASSERT_EQ(scan.candidates.size(), 1u);
    EXPECT_EQ(scan.First()->sightings, 1u);
    EXPECT_EQ(scan.First()->searcherScore, 60);
}

// Wipes the primary copy, so the volume's start has to be worked back from a backup and its group
// number. The 4 KiB case covers the layout where the first data block is 0.
TEST(Ext2Search, ABackupGivesTheStartWhenThePrimaryIsGone) {
    struct Case {
        const char* name;
        const char* options;
        uint32_t blockBytes;
        uint32_t blocksPerGroup;
    };
    for (const Case& c : {Case{"b1k", "-t ext2 -b 1024 -I 128 -g 2048", 1024, 2048},
                          Case{"b4k", "-t ext2 -b 4096 -I 128 -g 1024", 4096, 1024}}) {
        std::vector<uint8_t> bytes = MakeDisk(c.name, c.options);
        ZeroSuperblockOfGroup(bytes, 0, c.blockBytes, c.blocksPerGroup);
        MemoryDevice disk(bytes);
        Scan scan;
        RunScan(&disk, scan);
        ASSERT_EQ(scan.candidates.size(), 1u) << c.name;
        const CExt2SearchedPartitionInfo* found = scan.First();
        EXPECT_EQ(found->startSector, static_cast<int64_t>(kStart)) << c.name;
        // The copy of group 1 lies at the start of the group's first block.
        const uint64_t group1 = kStart + (c.blocksPerGroup + (c.blockBytes == 1024 ? 1 : 0)) * (c.blockBytes / 512);
        // For 1 KiB blocks this is 2048 + 2049 × 2 = 6146, and for 4 KiB blocks 2048 + 1024 × 8 =
        // 10240.
        EXPECT_EQ(found->cluster0Sector, static_cast<int64_t>(group1)) << c.name;
        EXPECT_EQ(found->searcherScore, 90) << c.name;
    }
}

// Turns a tree into a set of "path size state" strings, so that two trees compare equal whatever
// the order of their nodes. Each node needs Ext2 properties, as props is used without a check. The
// root itself is not listed, so its name does not matter.
std::set<std::string> Listing(CFileNode* root) {
    std::set<std::string> names;
    for (const auto& [path, found] : ext2test::TreePaths(root)) {
        names.insert(path + " " + std::to_string(found.props->GetFileSize()) + " " +
                     std::to_string(found.props->GetStateFlags()));
    }
    return names;
}

// Saves a candidate, loads it into a new object and lets a fresh controller build the tree from
// it. The result must list the same files as a tree built directly from the partition.
TEST(Ext2Search, SavedCandidateBuildsTheVolumeTreeAgain) {
    MemoryDevice disk(MakeDisk("saved", "-t ext3 -b 2048 -I 256"));
    Scan scan;
    RunScan(&disk, scan);
    ASSERT_EQ(scan.candidates.size(), 1u);
    MemoryStream stream;
    scan.First()->Save(&stream);
    EXPECT_EQ(stream.data.size(), CSearchedPartitionInfo::kSavedBytes + 12);

    CExt2SearchedPartitionInfo loaded;
    MemoryStream back(stream.data);
    loaded.Load(&back);
    // The descriptor table is not part of the saved record, so the tree build below has to do with
    // the loaded fields and the disk.
    EXPECT_FALSE(loaded.HasTable());
    EXPECT_EQ(loaded.startSector, static_cast<int64_t>(kStart));
    CEXT2SearchController fresh;
    FileTreeHandle<> found(fresh.BuildFileTree(&loaded, &disk, 0, nullptr));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetProperties()->GetName(), "1 Ext3");
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    found->GetGeometry(&cluster0, &spc);
    // The tree's geometry counts from the start of the volume, not from the superblock copy found
    // two sectors later.
    EXPECT_EQ(cluster0, static_cast<int64_t>(kStart));

    // This device makes sector 2048 of the disk its sector 0, so the builder sees the volume as if
    // it stood alone.
    CBasicPartitionDevice partition(&disk, kStart, kSectors);
    Ext2TreeBuildRequest request;
    FileTreeHandle<CFileSystemNode> volume(RunExt2TreeBuilder(&partition, nullptr, &request));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(Listing(found.get()), Listing(volume.get()));
    EXPECT_TRUE(Listing(found.get()).count("sub/f.bin 9000 0") == 1);

    // A record whose start lies past the device does not read back.
    CExt2SearchedPartitionInfo moved = loaded;
    // Emptied so that a table the tree build may have left in the object cannot stand in for a new
    // read.
    moved.table.clear();
    // Sector 40000 is still on the disk, but the volume's 32768 sectors would run from there to
    // 72768, past the disk's 49152, and the real file system ends at 34816.
    moved.startSector = 40000;
    EXPECT_FALSE(moved.ReadDescriptors(&disk));
}

TEST(Ext2Search, StoredCopiesWithAWildFirstDataBlockCompareWithinTheirTables) {
    MemoryDevice disk(MakeDisk("wild", "-t ext2 -b 1024 -I 128 -g 2048"));
    Scan scan;
    RunScan(&disk, scan);
    ASSERT_EQ(scan.candidates.size(), 1u);
    // A copy, so the one in the scan stays unchanged and is still deleted by it.
    CExt2SearchedPartitionInfo a = *scan.First();
    // Stored as found, a first data block above the block count would make the group count wrap to millions.
    velta::ByteWriter(a.MutableBytes(), ext2fmt::kSuperBlockBytes).le32(ext2fmt::kSbFirstDataBlock, 0xFFFFFF00);
    CExt2SearchedPartitionInfo b = a;
    EXPECT_TRUE(IsSamePartition(a, b));
    // The superblocks still agree, so only the table, now half as long, can make the two differ.
    b.table.resize(b.table.size() / 2);
    EXPECT_FALSE(IsSamePartition(a, b));
}

// Runs the same search through the probe program, in a process of its own, so the disk must first
// be written to a file. The tree command picks the candidate by the number 1 that the deep scan
// printed.
TEST(Ext2Search, ProbeDeepScanListsTheCandidate) {
    const std::string dir = velta::test::ScratchDir("ext2-deepscan");
    const std::vector<uint8_t> bytes = MakeDisk("probe", "-t ext3 -b 1024 -I 256");
    velta::test::WriteFileBytes(dir + "/disk", std::string(bytes.begin(), bytes.end()));
    std::string out;
    ASSERT_EQ(velta::test::RunShell("'" + velta::test::ProbePath() + "' deepscan '" + dir + "/disk' 2>/dev/null", &out), 0);
    EXPECT_NE(out.find("candidate\t1\t5\t2048\t32768\t"), std::string::npos) << out;
    ASSERT_EQ(velta::test::RunShell("'" + velta::test::ProbePath() + "' tree '" + dir + "/disk' --candidate 1 2>/dev/null",
                                    &out),
              0);
    EXPECT_NE(out.find("-\t9000\tsub/f.bin\n"), std::string::npos) << out;
}

}  // namespace

namespace {

// The variable is set for this one command only and gives the probe the image as a disk. The blank
// in the label shows that the name is not cut at the first word.
TEST(Ext2DeviceList, NamesTheVolumeAndItsLabel) {
    const std::string dir = velta::test::ScratchDir("ext2-devices");
    const std::vector<uint8_t> bytes = MakeDisk("devices", "-t ext3 -b 1024 -L 'data vol'");
    velta::test::WriteFileBytes(dir + "/disk", std::string(bytes.begin(), bytes.end()));
    std::string out;
    ASSERT_EQ(velta::test::RunShell("VELTA_DISK_IMAGES='" + dir + "/disk' '" + velta::test::ProbePath() +
                                        "' devices 2>/dev/null",
                                    &out),
              0);
    EXPECT_NE(out.find("\tEXT3\tdata vol\t"), std::string::npos) << out;
    EXPECT_NE(out.find("0:2048+32768"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(Ext2Search, RawFilesBranchLeavesOutHitsInTheBlocksOfFiles) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "sfdisk", "convert"}));
    const std::string dir = velta::test::ScratchDir("ext2-raw-branch");
    // photo.jpg lies in a file's blocks; free.jpg in blocks no file uses.
    const std::string cmd = "cd '" + dir + "' && mkdir -p src && convert -size 64x48 gradient:red-blue src/photo.jpg && "
                            "convert -size 80x40 gradient:green-yellow free.jpg && truncate -s 24M disk && "
                            "printf 'start=2048, size=32768, type=83\\n' | sfdisk -q disk >/dev/null && "
                            "mke2fs -q -F -t ext2 -b 1024 -E offset=1048576 -d src disk 16M >/dev/null 2>&1 && "
                            "dd if=free.jpg of=disk bs=512 seek=32048 conv=notrunc 2>/dev/null";
    // Sector 32048 is 30000 sectors into the volume, which is block 15000 of its 16384, far behind
    // the few files at the front. Without conv=notrunc dd would cut the disk off after the
    // picture.
    ASSERT_EQ(velta::test::RunShell(cmd), 0);
    const std::string probe = "'" + velta::test::ProbePath() + "' ";
    std::string out;
    ASSERT_EQ(velta::test::RunShell(probe + "deepscan '" + dir + "/disk' 2>/dev/null", &out), 0);
    // The deep scan counts both pictures. Only the tree, which knows the blocks of files, leaves
    // one out.
    EXPECT_NE(out.find("hits\t40\tJPG\t2\t"), std::string::npos) << out;
    // Gives a file's size as plain digits: the trip through a number drops the line end that stat
    // prints.
    auto sizeOf = [&](const std::string& name) {
        std::string s;
        velta::test::RunShell("stat -c %s '" + dir + "/" + name + "'", &s);
        return std::to_string(std::stoul(s));
    };
    const std::string photoSize = sizeOf("src/photo.jpg"), freeSize = sizeOf("free.jpg");
    // The size is what tells the two pictures apart in the listing, so equal sizes would make the
    // checks below meaningless.
    ASSERT_NE(photoSize, freeSize);
    ASSERT_EQ(velta::test::RunShell(probe + "tree '" + dir + "/disk' --candidate 1 2>/dev/null", &out), 0);
    EXPECT_NE(out.find("-\t" + freeSize + "\tRaw Files/JPEG Graphics file/"), std::string::npos) << out;
    // The photo must be missing from the raw branch and, as the next check shows, present under
    // its own name.
    EXPECT_EQ(out.find("-\t" + photoSize + "\tRaw Files/"), std::string::npos) << out;
    EXPECT_NE(out.find("-\t" + photoSize + "\tphoto.jpg\n"), std::string::npos) << out;
}

}  // namespace

// A superblock of one-kilobyte blocks in groups of 8 blocks that claims 0xF0000000 blocks: 503 million descriptors
// (16 GB) that a 64-sector device cannot hold. The searcher drops it without allocating its table.
TEST(Ext2Search, ADescriptorTableLongerThanTheDeviceIsNeverAllocated) {
    MemoryDevice device(64);
    // Sector 2 is byte 1024, the place of the primary superblock in a volume that starts at sector
    // 0.
    uint8_t* sb = device.Sector(2);
    const auto put32 = [sb](size_t at, uint32_t v) { std::memcpy(sb + at, &v, 4); };
    put32(0, 64);            // inodes
    put32(4, 0xF0000000);    // blocks
    put32(20, 1);            // first data block
    put32(32, 8);            // blocks a group
    put32(40, 8);            // inodes a group
    // The Ext2 signature 0xEF53, low byte first. Without it the sector would not count as a
    // superblock and the test would prove nothing.
    sb[56] = 0x53, sb[57] = 0xEF;
    // The limit is 16 MiB. The results of the calls inside are not checked, since the only claim
    // is how much is allocated.
    velta::test::ExpectNoAllocationAbove(16u << 20, [&] {
        CEXT2SearchController controller;
        controller.SetDevice(&device);
        controller.SetStepSectors(64);
        controller.Prepare();
        controller.AnalyzeSectors(0, 64, nullptr);
        controller.EndSearch();
        CandidateList candidates;
        controller.CollectPartitions(candidates);
        for (CSearchedPartitionInfo* c : candidates) delete c;
    });
}
