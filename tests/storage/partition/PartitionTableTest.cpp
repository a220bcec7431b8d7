// Partition tables of disks built by sfdisk, sgdisk and mkfs, checked against sfdisk and blkid, and patched faults.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"
#include "storage/partition/PartitionTable.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// The images' folder, or empty (with the script's output in why) when the script failed.
std::string FixtureDir(std::string& why) {
    // The script runs at each call, so once before every PartitionFixtures test, and 2>&1 puts its
    // error output into why as well.
    const std::string d = std::string(VELTA_TEST_WORK_DIR_FOR_FIXTURES) + "/partitioned";
    if (RunShell(SourcePath("tests/fixtures/make-partitioned-disks.sh") + " " + d + " 2>&1", &why) != 0) return {};
    return d;
}

struct Listed {
    uint64_t start, count;
    FileSystemType type;
    std::string label;
};

// Reads image through the product's own disk path. The backend is set by a free function and not
// handed to the device, so it must be installed before CDiskDevice(0) is made, and it is cleared
// at the end so that no later test meets this image. The parsers' results are dropped here: a
// failed parse shows only as a short or empty list. gpt tells which branch ran, not that it
// succeeded.
std::vector<Listed> ListDisk(const std::string& image, bool& gpt) {
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(image));
    CDiskDevice disk(0);
    disk.GetTotalSectors();
    PartitionList list;
    gpt = IsProtectiveMbr(&disk);
    if (gpt) {
        ParseGptPartitions(&disk, list);
    } else {
        // Both calls run on every disk that is not GPT and add to the same list. The tests hold
        // them apart: whole.img must give one record in total, and a table with a bad boot flag
        // must give none, so it may not turn into a whole-disk volume.
        AddWholeDiskVolume(&disk, list);
        ParseMbrPartitions(&disk, list);
    }
    std::vector<Listed> out;
    for (const PartitionRecord& r : list) out.push_back({r.startSector, r.sectorCount, r.fileSystemType, r.label});
    velta::SetDiskBackend(nullptr);
    return out;
}

// "start size" of each data partition sfdisk lists (the extended container left out).
std::vector<std::pair<uint64_t, uint64_t>> SfdiskPartitions(const std::string& image) {
    std::string out;
    // Only type 5 is filtered, which is how sfdisk prints an MBR extended container. GPT types are
    // printed as GUIDs, so nothing is dropped there. A container of another extended type would
    // stay in and upset the count.
    RunShell("sfdisk -J " + image + " | jq -r '.partitiontable.partitions[] | select(.type != \"5\") | \"\\(.start) \\(.size)\"'", &out);
    std::vector<std::pair<uint64_t, uint64_t>> parts;
    std::istringstream in(out);
    uint64_t s, n;
    while (in >> s >> n) parts.emplace_back(s, n);
    return parts;
}

// The label blkid finds by probing at the volume's start. -O takes bytes, hence start * 512:
// sector 2048 becomes offset 1048576. The newline blkid prints is cut off, and a volume without a
// label gives an empty string.
std::string BlkidLabel(const std::string& image, uint64_t start) {
    std::string out;
    RunShell("blkid -p -O " + std::to_string(start * 512) + " -s LABEL -o value " + image, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class PartitionFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // here and not as a wrong partition list.
        ASSERT_TRUE(ToolsInstalled({"sfdisk", "sgdisk", "mkfs.fat", "mke2fs", "mkntfs", "mkfs.exfat", "jq", "blkid"}));
        std::string why;
        m_dir = FixtureDir(why);
        ASSERT_FALSE(m_dir.empty()) << why;
    }
    std::string m_dir;
};

}  // namespace

// The lists are compared index by index, so the order counts as well as the content: the parsers
// must list partitions in the order sfdisk does. The size check is fatal because the loop indexes
// both lists.
TEST_F(PartitionFixtures, MbrAndGptListsAgreeWithSfdiskAndBlkid) {
    for (const char* name : {"mbr.img", "gpt.img"}) {
        SCOPED_TRACE(name);
        const std::string image = m_dir + "/" + name;
        bool gpt = false;
        const std::vector<Listed> ours = ListDisk(image, gpt);
        const auto theirs = SfdiskPartitions(image);
        EXPECT_EQ(gpt, std::string(name) == "gpt.img");
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].start, theirs[i].first);
            // An NTFS boot sector counts one sector less than its partition (the backup boot sector).
            EXPECT_EQ(ours[i].count, theirs[i].second - (ours[i].type == kFsNtfs ? 1 : 0));
            if (ours[i].type != kFsUnknown) {
                EXPECT_EQ(ours[i].label, BlkidLabel(image, ours[i].start));
            }
        }
    }
    bool gpt = false;
    const std::vector<Listed> mbr = ListDisk(m_dir + "/mbr.img", gpt);
    ASSERT_EQ(mbr.size(), 4u);
    EXPECT_EQ(mbr[0].type, kFsFat16);
    EXPECT_EQ(mbr[1].type, kFsNtfs);
    EXPECT_EQ(mbr[2].type, kFsFat32);
    EXPECT_EQ(mbr[3].type, kFsExt2);
    EXPECT_EQ(mbr[3].label, "MBREXT2");
    const std::vector<Listed> g = ListDisk(m_dir + "/gpt.img", gpt);
    ASSERT_EQ(g.size(), 2u);
    // The parser has to walk the whole entry array and pass over empty slots: at 128 bytes an
    // entry, entry 128 starts at byte 16256, in the array's 32nd sector.
    EXPECT_EQ(g[1].type, kFsExFat);  // GPT entry 128
    EXPECT_EQ(g[1].label, "GPTEXFAT");
}

TEST_F(PartitionFixtures, DiskWithoutTableIsOneWholeDiskVolume) {
    bool gpt = false;
    const std::vector<Listed> whole = ListDisk(m_dir + "/whole.img", gpt);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].start, 0u);
    EXPECT_EQ(whole[0].count, 32768u);
    EXPECT_EQ(whole[0].type, kFsFat16);
    EXPECT_EQ(whole[0].label, "WHOLEDISK");
}

TEST_F(PartitionFixtures, PatchedTablesEndAsExpected) {
    const std::string dir = ScratchDir("patched");
    struct Case {
        const char* what;
        std::string patch;  // shell commands over $I
        size_t expected;
    };
    // Unpatched, mbr.img lists two primaries and two logicals. Entry 2 of a table sits at byte
    // 462, with its type at 466, start at 470 and count at 474. Links count from the start of the
    // extended partition, so a start of 0 leads to the first EBR at 67584. The second case sets
    // type and count and leaves the start at 0, and both logicals are still listed once; the third
    // keeps only the primaries.
    const Case cases[] = {
        // Boot flag 0x01 in entry 2: the MBR lists nothing.
        {"boot flag 0x01", "printf '\\001' | dd of=$I bs=1 seek=462 conv=notrunc status=none", 0},
        // The second EBR links back to the first: the walk ends when the first logical is met again.
        {"chain back to the first EBR",
         "printf '\\005' | dd of=$I bs=1 seek=$((151552 * 512 + 466)) conv=notrunc status=none && "
         "printf '\\001' | dd of=$I bs=1 seek=$((151552 * 512 + 474)) conv=notrunc status=none", 4},
        // The first EBR links to itself and lists no logical partition: the walk ends at once.
        {"EBR looping without logicals",
         "dd if=/dev/zero of=$I bs=1 seek=$((67584 * 512 + 446)) count=16 conv=notrunc status=none && "
         "printf '\\000\\000\\000\\000' | dd of=$I bs=1 seek=$((67584 * 512 + 462 + 8)) conv=notrunc status=none", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir + "/disk.img";
        ASSERT_EQ(RunShell("cp --sparse=always " + m_dir + "/mbr.img " + image + " && I=" + image + " && " + c.patch), 0);
        bool gpt = false;
        EXPECT_EQ(ListDisk(image, gpt).size(), c.expected);
    }
}

TEST(GptTypes, KnownTypesCompareAsUpperCaseText) {
    // Basic data in its stored mixed-endian form.
    const uint8_t basic[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    EXPECT_TRUE(IsKnownGptPartitionType(basic));
    // The table keeps 37AFFC90-EF7D-4e96-... in lower case, so that type never matches.
    const uint8_t lower[16] = {0x90, 0xFC, 0xAF, 0x37, 0x7D, 0xEF, 0x96, 0x4E, 0x91, 0xC3, 0x2D, 0x7A, 0xE0, 0x55, 0xB1, 0x74};
    EXPECT_FALSE(IsKnownGptPartitionType(lower));
    const uint8_t zero[16] = {};
    // An all-zero type marks an unused GPT entry. If it counted as known, empty slots would be
    // taken for partitions.
    EXPECT_FALSE(IsKnownGptPartitionType(zero));
}

TEST(PartitionTableOutcomes, ReadFailureIsToldFromAMissingTable) {
    struct Case {
        const char* what;
        bool gpt;
        uint64_t badFirst, badCount;  // unreadable sectors (count 0: none)
        bool ok;
        velta::ParseError error;
    };
    const Case cases[] = {
        {"MBR: zeroed sector 0", false, 0, 0, false, velta::ParseError::BadSignature},
        {"MBR: sector 0 unreadable", false, 0, 1, false, velta::ParseError::ReadFailure},
        {"GPT: zeroed entries", true, 0, 0, true, velta::ParseError::Corrupt},
        {"GPT: an entry sector unreadable", true, 20, 1, false, velta::ParseError::ReadFailure},
    };
    // error starts as Corrupt and is overwritten only on failure, so the Corrupt expected in the
    // one successful case means that no error was set. Sector 20 lies inside the usual entry
    // array, sectors 2 to 33, so that read fails partway through. The list must stay empty in
    // every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDevice disk(uint64_t{64});
        if (c.badCount != 0) disk.AddBadSectors(c.badFirst, c.badCount);
        PartitionList list;
        bool ok = false;
        velta::ParseError error = velta::ParseError::Corrupt;
        if (c.gpt) {
            const velta::Result<size_t> r = ParseGptPartitions(&disk, list);
            ok = r.ok();
            if (ok) EXPECT_EQ(r.value(), 0u);
            else error = r.error();
        } else {
            const velta::Result<bool> r = ParseMbrPartitions(&disk, list);
            ok = r.ok();
            if (!ok) error = r.error();
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(list.empty());
    }
}
