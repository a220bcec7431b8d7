// The lost-partition search: the cylinder walks and the 1 MiB boundaries and their probes, the three checkers on
// real disks whose table is gone, and crafted boot sectors that must end cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/model/EngineCallbacks.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "support/ByteBuilders.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t kCylinder = 16065;
constexpr uint64_t kCylinder240 = 15120;
constexpr uint64_t kBoundary = 2048;

// Records what the search tells its caller and every sector it probes.
class RecordingCallback : public IPartitionSearchCallback {
public:
    void PumpMessages() override {}
    void StepIt() override { ++steps; }
    bool IsCancelled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
    void SetStep(uint64_t) override {}
    void DeltaPos(uint64_t) override {}
    void SetRange(uint64_t first, uint64_t last) override { range = last - first; }
    void SetPos(uint64_t) override {}
    void Reserved(uint32_t) override {}
    void AddFoundPartition(const FoundPartition* p) override {
        found.push_back(*p);
        windows.emplace_back(p->partitionDevice);
    }

    int steps = 0;
    int cancelAfter = -1;
    uint64_t range = 0;
    std::vector<FoundPartition> found;
    std::vector<std::unique_ptr<CBasicPartitionDevice>> windows;
};

// A checker that accepts nothing and notes every position it is asked about.
class NotingChecker : public IPartitionFileSystemSearchController {
public:
    bool CheckSector(const uint8_t*, uint64_t position, FoundPartition*) override {
        positions.push_back(position);
        return false;
    }
    std::vector<uint64_t> positions;
};

// A search over disk with only a noting checker, run on the calling thread.
struct NotingSearch {
    NotingSearch(IStorageDevice& disk, uint32_t heads) {
        search.SetDevice(&disk);
        search.AddController(&checker);
        search.AddAlgorithms(heads);
    }
    bool Run() { return search.Run(&cb, [](const std::function<void()>& job) { job(); }); }

    NotingChecker checker;
    LostPartitionSearcher search;
    RecordingCallback cb;
};

struct WalkCase {
    const char* name;
    uint32_t heads;
    int steps;
    std::vector<uint64_t> probes;
};

class LostPartitionWalk : public ::testing::TestWithParam<WalkCase> {};

// Three 255-head cylinders: five probes each (all below the end); with 240 heads three more cylinders, the first
// of which (position 0) the 255-head walk has already probed; then the 24 boundaries below the end, of which the
// first cylinder's probes at 0, 2048 and 4096 are three. Each is one step.
TEST_P(LostPartitionWalk, ProbesEachCylinderStartAndBoundaryOnce) {
    const WalkCase& c = GetParam();
    MemoryDevice disk(3 * kCylinder);
    NotingSearch run(disk, c.heads);
    ASSERT_TRUE(run.Run());
    const auto& [checker, search, cb] = run;
    EXPECT_TRUE(search.IsDone());
    EXPECT_EQ(cb.steps, c.steps);
    EXPECT_EQ(cb.range, static_cast<uint64_t>(c.steps));
    EXPECT_EQ(checker.positions, c.probes);
    EXPECT_EQ(std::set<uint64_t>(checker.positions.begin(), checker.positions.end()).size(), checker.positions.size());
}

const std::vector<uint64_t> k255Probes = {0, 63, 1024, 2048, 4096,
                                          16065, 16128, 17089, 18113, 20161,
                                          32130, 32193, 33154, 34178, 36226};

std::vector<uint64_t> WithBoundaries(std::vector<uint64_t> v) {
    for (uint64_t k = 3; k * kBoundary < 3 * kCylinder; ++k) v.push_back(k * kBoundary);
    return v;
}

std::vector<uint64_t> With240() {
    std::vector<uint64_t> v = k255Probes;
    for (uint64_t p : {15120ull, 30240ull})
        for (uint64_t o : {0ull, 63ull, 1024ull, 2048ull, 4096ull})
            v.push_back(p + o);
    return WithBoundaries(v);
}

INSTANTIATE_TEST_SUITE_P(Heads, LostPartitionWalk,
                         ::testing::Values(WalkCase{"heads255", 255, 3 + 24, WithBoundaries(k255Probes)},
                                           WalkCase{"heads16", 16, 3 + 24, WithBoundaries(k255Probes)},
                                           WalkCase{"heads240", 240, 6 + 24, With240()}),
                         velta::test::ParamName());

struct CoincidenceCase {
    const char* name;
    uint32_t heads;
    uint64_t sectors;
    uint64_t shared;  // a probe behind a cylinder start that is also a boundary
};

class LostPartitionCoincidence : public ::testing::TestWithParam<CoincidenceCase> {};

// Far from sector 0 a cylinder probe can fall on a boundary: 63 sectors into 255-head cylinder 257, and the start
// of 240-head cylinder 128 (not one of the 255-head walk's). Such a position is read once, and every cylinder
// probe and every boundary is read.
TEST_P(LostPartitionCoincidence, ACylinderProbeOnABoundaryIsReadOnce) {
    const CoincidenceCase& c = GetParam();
    MemoryDevice disk(uint64_t{0});
    disk.PadWithZeros(c.sectors);
    NotingSearch run(disk, c.heads);
    ASSERT_TRUE(run.Run());
    const auto& [checker, search, cb] = run;
    ASSERT_EQ(c.shared % kBoundary, 0u);
    EXPECT_EQ(std::count(checker.positions.begin(), checker.positions.end(), c.shared), 1);
    std::set<uint64_t> expected;
    for (uint64_t n = 0; n < c.sectors / kCylinder; ++n)
        for (uint64_t o : {0ull, 63ull, 1024ull, 2048ull, 4096ull}) expected.insert(n * kCylinder + o);
    if (c.heads == 240) {
        for (uint64_t n = 0; n < c.sectors / kCylinder240; ++n)
            for (uint64_t o : {0ull, 63ull, 1024ull, 2048ull, 4096ull}) expected.insert(n * kCylinder240 + o);
    }
    for (uint64_t p = 0; p < c.sectors; p += kBoundary) expected.insert(p);
    EXPECT_EQ(std::set<uint64_t>(checker.positions.begin(), checker.positions.end()), expected);
    EXPECT_EQ(checker.positions.size(), expected.size());
    const uint64_t boundaries = (c.sectors + kBoundary - 1) / kBoundary;
    EXPECT_EQ(cb.range, c.sectors / kCylinder + (c.heads == 240 ? c.sectors / kCylinder240 : 0) + boundaries);
    EXPECT_EQ(static_cast<uint64_t>(cb.steps), cb.range);
}

INSTANTIATE_TEST_SUITE_P(Walks, LostPartitionCoincidence,
                         ::testing::Values(CoincidenceCase{"heads255", 255, 258 * kCylinder, 257 * kCylinder + 63},
                                           CoincidenceCase{"heads240", 240, 129 * kCylinder240, 128 * kCylinder240}),
                         velta::test::ParamName());

TEST(LostPartitionWalkTest, CancelEndsBeforeTheNextCylinder) {
    MemoryDevice disk(3 * kCylinder);
    NotingSearch run(disk, 255);
    run.cb.cancelAfter = 1;
    run.Run();
    EXPECT_TRUE(run.search.IsDone());
    EXPECT_EQ(run.checker.positions.size(), 5u);
}

class LostPartitionDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velta::test::ToolsInstalled({"sfdisk", "mkfs.fat", "mcopy", "mkntfs", "mke2fs"}));
        std::string why;
        s_image = velta::test::CachedFixture("make-lost-partitions-disk.sh", "", "lost-partitions.img", why);
        ASSERT_FALSE(s_image.empty()) << why;
    }

    static std::vector<FoundPartition> Search(const std::string& image, uint32_t heads, RecordingCallback& cb) {
        CImageFileDevice disk(image.c_str());
        EXPECT_TRUE(disk.IsOpen());
        CPartitionFATSearchController fat;
        CPartitionNTFSSearchController ntfs;
        CPartitionEXT2SearchController ext2;
        LostPartitionSearcher search;
        search.SetDevice(&disk);
        search.AddController(&fat);
        search.AddController(&ntfs);
        search.AddController(&ext2);
        search.AddAlgorithms(heads);
        EXPECT_TRUE(search.Run(&cb));
        EXPECT_TRUE(search.IsDone());
        for (const FoundPartition& p : cb.found) {
            EXPECT_EQ(p.partitionDevice->GetStartSector(), p.start);
            EXPECT_EQ(p.partitionDevice->GetUnderlyingDevice(), &disk);
        }
        cb.windows.clear();
        return cb.found;
    }

    static inline std::string s_image;
};

// The three volumes with their starts, sizes, types and labels, each once: the NTFS backup boot sector lies on a
// probe (63 sectors into cylinder 8) and is rejected; with 240 heads the extra walk adds nothing.
TEST_F(LostPartitionDisk, FindsEachVolumeOnceWithItsLabel) {
    const std::vector<std::vector<std::string>> layout = velta::test::ReadManifest(s_image + ".layout");
    ASSERT_EQ(layout.size(), 3u);
    for (uint32_t heads : {255u, 240u}) {
        SCOPED_TRACE(heads);
        RecordingCallback cb;
        const std::vector<FoundPartition> found = Search(s_image, heads, cb);
        EXPECT_EQ(cb.range, (heads == 240 ? 262144u / 255 / 63 + 262144u / 240 / 63 : 262144u / 255 / 63) + 262144u / 2048);
        ASSERT_EQ(found.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::to_string(found[i].fileSystemType), layout[i][0]);
            EXPECT_EQ(std::to_string(found[i].start), layout[i][1]);
            EXPECT_EQ(std::to_string(found[i].sectors), layout[i][2]);
            EXPECT_EQ(std::string(found[i].label), layout[i][3]);
        }
    }
}

TEST_F(LostPartitionDisk, ProbeListsThePartitionsInDiskOrder) {
    std::string out;
    ASSERT_EQ(velta::test::RunShell("'" + velta::test::ProbePath() + "' lost-partitions '" + s_image + "'", &out), 0);
    std::string expected;
    for (const std::vector<std::string>& row : velta::test::ReadManifest(s_image + ".layout"))
        expected += "partition\t" + row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\n";
    EXPECT_EQ(out, expected);
}

// The demonstration disk with its table zeroed, searched as the wizard does: FAT32 at 2048 from the first cylinder's
// probes, NTFS at 83968 = 41 x 2048, which is no cylinder probe, from the 1 MiB boundaries.
TEST(LostPartitionDemoDisk, FindsBothVolumesOnTheirMiBBoundaries) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"sfdisk", "mkfs.fat", "mcopy", "mkntfs", "ntfscp", "convert"}));
    std::string why;
    const std::string demo = velta::test::CachedFixture("make-demo-disk.sh", "", "demo-disk.img", why);
    ASSERT_FALSE(demo.empty()) << why;
    const std::string copy = velta::test::ScratchDir("lost-demo-zeroed") + "/demo.img";
    ASSERT_EQ(velta::test::RunShell("cp '" + demo + "' '" + copy + "' && dd if=/dev/zero of='" + copy +
                                    "' bs=512 count=1 conv=notrunc status=none"),
              0);
    CImageFileDevice disk(copy.c_str());
    ASSERT_TRUE(disk.IsOpen());
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddController(&fat);
    search.AddController(&ntfs);
    search.AddAlgorithms(TracksPerCylinderOf(&disk));
    RecordingCallback cb;
    ASSERT_TRUE(search.Run(&cb));
    ASSERT_EQ(cb.found.size(), 2u);
    EXPECT_EQ(cb.found[0].start, 2048u);
    EXPECT_EQ(cb.found[0].fileSystemType, static_cast<uint32_t>(kFsFat32));
    EXPECT_EQ(cb.found[0].sectors, 81920u);
    EXPECT_STREQ(cb.found[0].label, "DEMOFAT");
    EXPECT_EQ(cb.found[1].start, 83968u);
    EXPECT_EQ(cb.found[1].fileSystemType, static_cast<uint32_t>(kFsNtfs));
    EXPECT_STREQ(cb.found[1].label, "DEMONTFS");
    for (const FoundPartition& p : cb.found) EXPECT_EQ(p.partitionDevice->GetStartSector(), p.start);
}

// An Ext2 volume with 1 KiB blocks keeps a backup superblock 1024 bytes behind start + 16384 sectors (group 1),
// a 1 MiB boundary when the volume starts on one: the backup names its group and is no second partition.
TEST(LostPartitionExt2, ABackupSuperblockOnABoundaryIsNoPartition) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs"}));
    const std::string dir = velta::test::ScratchDir("lost-ext2-backup");
    ASSERT_EQ(velta::test::RunShell("cd '" + dir + "' && rm -f ext.img disk.img && truncate -s 16M ext.img && "
                                    "PATH=\"$PATH:/usr/sbin:/sbin\" E2FSPROGS_FAKE_TIME=1600000000 mke2fs -q -F -t ext2 -b 1024 -L Backups "
                                    "-U 0a0b0c0d-1111-2222-3333-444455556666 ext.img && truncate -s 24M disk.img && "
                                    "dd if=ext.img of=disk.img bs=512 seek=2048 conv=notrunc status=none"),
              0);
    CImageFileDevice disk((dir + "/disk.img").c_str());
    ASSERT_TRUE(disk.IsOpen());
    CPartitionEXT2SearchController ext2;
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddController(&ext2);
    search.AddAlgorithms(255);
    RecordingCallback cb;
    ASSERT_TRUE(search.Run(&cb));
    ASSERT_EQ(cb.found.size(), 1u);
    EXPECT_EQ(cb.found[0].start, 2048u);
    EXPECT_EQ(cb.found[0].sectors, 32768u);
    EXPECT_STREQ(cb.found[0].label, "Backups");
}

// A FAT32 boot sector whose total is 0 is reported with the disk's sector count.
TEST_F(LostPartitionDisk, ZeroTotalTakesTheDisksCount) {
    const std::string copy = velta::test::ScratchDir("lost-zero-total") + "/disk.img";
    ASSERT_EQ(velta::test::RunShell("cp '" + s_image + "' '" + copy + "' && printf '\\0\\0\\0\\0' | dd of='" + copy +
                                    "' bs=1 seek=$((63 * 512 + 32)) conv=notrunc status=none"),
              0);
    RecordingCallback cb;
    const std::vector<FoundPartition> found = Search(copy, 255, cb);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].start, 63u);
    EXPECT_EQ(found[0].sectors, 262144u);
}

// An NTFS boot sector at a probe, valid but for its record-size byte: 0xF7 (512-byte records) and 0xF8 (256) were
// read into a buffer smaller than the four records inspected; neither is a hit.
class CraftedNtfsRecordSize : public ::testing::TestWithParam<uint8_t> {};

TEST_P(CraftedNtfsRecordSize, IsNoHit) {
    MemoryDevice disk(kCylinder);
    uint8_t* boot = disk.Sector(63);
    const char oem[] = "NTFS    ";
    std::memcpy(boot + 3, oem, 8);
    boot[11] = 0x00, boot[12] = 0x02;  // 512 bytes a sector
    boot[13] = 8;                       // sectors per cluster
    boot[21] = 0xF8;
    const uint64_t total = 8000, mft = 4;
    velta::test::PutLe64(boot + 40, total);
    boot[48] = static_cast<uint8_t>(mft);
    boot[56] = static_cast<uint8_t>(mft + 1);
    boot[64] = GetParam();
    boot[68] = 1;
    boot[510] = 0x55, boot[511] = 0xAA;
    ASSERT_TRUE(CNTFSDBR::IsValidSector(boot));
    CPartitionNTFSSearchController ntfs;
    ntfs.SetDevice(&disk);
    FoundPartition out;
    EXPECT_FALSE(ntfs.CheckSector(boot, 63, &out));
    EXPECT_EQ(out.partitionDevice, nullptr);
}

INSTANTIATE_TEST_SUITE_P(RecordSizeBytes, CraftedNtfsRecordSize, ::testing::Values(uint8_t{0xF7}, uint8_t{0xF8}),
                         velta::test::ParamName());

}  // namespace
