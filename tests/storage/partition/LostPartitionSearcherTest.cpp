// The lost-partition search: the cylinder walks and their probes, the three checkers on a real disk whose table is
// gone, and crafted boot sectors that must end cleanly.
#include <gtest/gtest.h>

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

struct WalkCase {
    const char* name;
    uint32_t heads;
    int steps;
    std::vector<uint64_t> probes;
};

class LostPartitionWalk : public ::testing::TestWithParam<WalkCase> {};

// Three 255-head cylinders: five probes each (all below the end); with 240 heads three more cylinders, the first
// of which (position 0) the 255-head walk has already probed.
TEST_P(LostPartitionWalk, ProbesEachCylinderStartOnce) {
    const WalkCase& c = GetParam();
    MemoryDevice disk(3 * kCylinder);
    NotingChecker checker;
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddController(&checker);
    search.AddAlgorithms(c.heads);
    RecordingCallback cb;
    ASSERT_TRUE(search.Run(&cb, [](const std::function<void()>& job) { job(); }));
    EXPECT_TRUE(search.IsDone());
    EXPECT_EQ(cb.steps, c.steps);
    EXPECT_EQ(cb.range, static_cast<uint64_t>(c.steps));
    EXPECT_EQ(checker.positions, c.probes);
    EXPECT_EQ(std::set<uint64_t>(checker.positions.begin(), checker.positions.end()).size(), checker.positions.size());
}

const std::vector<uint64_t> k255Probes = {0, 63, 1024, 2048, 4096,
                                          16065, 16128, 17089, 18113, 20161,
                                          32130, 32193, 33154, 34178, 36226};

std::vector<uint64_t> With240() {
    std::vector<uint64_t> v = k255Probes;
    for (uint64_t p : {15120ull, 30240ull})
        for (uint64_t o : {0ull, 63ull, 1024ull, 2048ull, 4096ull})
            v.push_back(p + o);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Heads, LostPartitionWalk,
                         ::testing::Values(WalkCase{"heads255", 255, 3, k255Probes},
                                           WalkCase{"heads16", 16, 3, k255Probes},
                                           WalkCase{"heads240", 240, 6, With240()}),
                         velta::test::ParamName());

TEST(LostPartitionWalkTest, CancelEndsBeforeTheNextCylinder) {
    MemoryDevice disk(3 * kCylinder);
    NotingChecker checker;
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddController(&checker);
    search.AddAlgorithms(255);
    RecordingCallback cb;
    cb.cancelAfter = 1;
    search.Run(&cb, [](const std::function<void()>& job) { job(); });
    EXPECT_TRUE(search.IsDone());
    EXPECT_EQ(checker.positions.size(), 5u);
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
        EXPECT_EQ(cb.range, heads == 240 ? 262144u / 255 / 63 + 262144u / 240 / 63 : 262144u / 255 / 63);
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
