// Superblock, descriptor tables, block maps, names and damaged volumes, on images made by mke2fs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "Ext2Fixtures.h"
#include "engine/ext2/CExt2BlockMap.h"
#include "engine/ext2/CExt2FileSystem.h"
#include "engine/ext2/CExt2Inode.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/ext2/Ext2Errors.h"
#include "engine/ext2/Ext2NameText.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "platform/ProgramFolder.h"
#include "storage/partition/CVolumeProbe.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using namespace ext2fmt;

namespace {

using ext2test::Mke2fs;

using velta::test::PutLe16;
using velta::test::PutLe32;

// Tests the layers that read an Ext2 volume, from the bottom up: superblock and group descriptors,
// inodes, block maps, directory entries, names, times and the error log. Most volume tests follow
// one path: an image comes from Mke2fs or Fixture as bytes, a few bytes may be damaged, a
// MemoryDevice serves them, and CExt2FileSystem or the tree builder reads them. Expected values
// come from an undamaged copy, from debugfs or from arithmetic on the image's layout.
TEST(Ext2Volume, ProbeNamesTypeLabelAndSize) {
    struct Case {
        const char* options;
        FileSystemType type;
        const char* label;
    };
    for (const Case& c : {Case{"-t ext2 -b 1024 -I 128 -L 'my vol!'", kFsExt2, "my vol!"},
                          Case{"-t ext3 -b 2048 -I 256 -L 'my vol!'", kFsExt3, "my vol!"},
                          Case{"-t ext3 -b 4096 -L exactly16charsXY", kFsExt3, "exactly16charsXY"}}) {
        std::vector<uint8_t> bytes = Mke2fs("probe", c.options, "16M");
        MemoryDevice device(bytes);
        const VolumeProbeList probes = ProbeVolumes(&device, 0);
        IVolume* volume = FirstRecognizedVolume(probes);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->GetFsType(), c.type) << c.options;
        EXPECT_EQ(volume->GetTotalSectors(), 16u * 1024 * 1024 / 512) << c.options;
        char label[kVolumeLabelSize] = {};
        volume->CopyLabel(label, sizeof label);
        EXPECT_STREQ(label, c.label);
    }
}

TEST(Ext2Volume, InodesAreReadAtTheStoredInodeSize) {
    // 256-byte inodes, the mke2fs default: the root must come from its own record, not one at a 128-byte stride.
    MemoryDevice device(Mke2fs("isize", "-t ext3 -b 1024 -I 256", "8M"));
    const CExt2FileSystem fs(&device, kPrimarySuperBlockSector);
    EXPECT_EQ(fs.InodeSize(), 256u);
    CExt2Inode root(&fs);
    // The root is inode 2, so its record begins 256 bytes into the table. At a stride of 128 the
    // read would land in the second half of inode 1.
    root.Load(kRootInode);
    EXPECT_TRUE(root.IsDirectory());
    EXPECT_TRUE(root.HasValidBlocks());
}

// Wipes the primary descriptor table while the superblock stays intact. The volume has 8192 blocks
// in 8 groups, with backups in groups 1, 3, 5 and 7, and the descriptors must equal those read
// from an untouched copy.
TEST(Ext2Volume, ZeroedPrimaryDescriptorsComeFromTheSecondAgreeingBackup) {
    std::vector<uint8_t> bytes = Mke2fs("backup", "-t ext2 -b 1024 -I 128 -g 1024", "8M");
    const std::vector<uint8_t> intact = bytes;
    // Group 0's table is block 2 (1 KiB blocks, first data block 1).
    std::memset(bytes.data() + 2 * 1024, 0, 1024);
    MemoryDevice device(bytes);
    const CExt2FileSystem fs(&device, kPrimarySuperBlockSector);
    ASSERT_EQ(fs.GroupCount(), 8u);
    MemoryDevice reference(intact);
    const CExt2FileSystem good(&reference, kPrimarySuperBlockSector);
    for (uint32_t g = 0; g < 8; ++g) {
        EXPECT_EQ(fs.Descriptor(g).inodeTable, good.Descriptor(g).inodeTable) << g;
        EXPECT_EQ(fs.Descriptor(g).blockBitmap, good.Descriptor(g).blockBitmap) << g;
    }
    // Groups 1 and 3 were read: the table of group 3 is the one that agreed with an earlier one.
    const uint64_t group3Table = (3 * 1024 + 1 + 1) * 2;
    bool readGroup3 = false;
    // Group 3 begins at block 3073 with its superblock, so its table is block 3074, sector 6148. A
    // read has to start exactly there to count.
    for (const auto& [first, count] : device.reads) readGroup3 |= first == group3Table;
    EXPECT_TRUE(readGroup3);
    Ext2TreeBuildRequest request;
    // The rescued descriptors must also be good enough to walk the directories down to the file.
    FileTreeHandle<CFileSystemNode> root(RunExt2TreeBuilder(&device, nullptr, &request));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ext2test::TreePaths(root.get()).count("sub/f.bin"), 1u);
}

// Each damaged superblock must be refused with the same exception, and a volume object over the
// same device must report an unknown type instead of throwing.
TEST(Ext2Volume, RefusesDamagedSuperblocksCleanly) {
    const std::vector<uint8_t> bytes = Mke2fs("damage", "-t ext2 -b 1024 -I 128", "8M");
    struct Case {
        const char* name;
        size_t truncateTo;  // 0 keeps the size
        size_t offset;
        uint32_t value;
    };
    for (const Case& c : {Case{"truncated", 4 * 1024 * 1024, 0, 0},
                          Case{"inodes_per_group", 0, 1024 + kSbInodesPerGroup, 0x7FFFFFFF},
                          Case{"blocks_per_group", 0, 1024 + kSbBlocksPerGroup, 0x7FFFFFFF},
                          Case{"block_count", 0, 1024 + kSbBlockCount, 0xFFFFFFFF},
                          Case{"log_block_size", 0, 1024 + kSbLogBlockSize, 40}}) {
        std::vector<uint8_t> damaged = bytes;
        // A case either cuts the image or overwrites one field, never both. Cut to 4 MiB, the
        // device is half as long as the 8 MiB the superblock claims.
        if (c.truncateTo != 0) damaged.resize(c.truncateTo);
        else PutLe32(damaged, c.offset, c.value);
        MemoryDevice device(damaged);
        EXPECT_THROW(CExt2FileSystem(&device, kPrimarySuperBlockSector), CExt2BadSuperBlock) << c.name;
        CExt2Volume volume(&device, 0);
        EXPECT_EQ(volume.GetFsType(), kFsUnknown) << c.name;
    }
    MemoryDevice tiny(uint64_t{2});
    // The primary superblock starts at sector 2, just past this device of sectors 0 and 1, so the
    // failure is a read error and not a bad superblock.
    EXPECT_THROW(CExt2FileSystem(&tiny, kPrimarySuperBlockSector), CExt2ReadSectorError);
}

TEST(Ext2Volume, ReadBlocksOutsideTheDeviceIsARangeError) {
    MemoryDevice device(Mke2fs("range", "-t ext2 -b 1024 -I 128", "8M"));
    const CExt2FileSystem fs(&device, kPrimarySuperBlockSector);
    std::vector<uint8_t> buffer(2048);
    try {
        // The 8 MiB volume has blocks 0 to 8191, so two blocks from 8191 end one past the device.
        // From 8190, as below, they just fit.
        fs.ReadBlocks(buffer.data(), 8191, 2);
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "CExt2FileSystem::ReadBlocks");
    }
    EXPECT_NO_THROW(fs.ReadBlocks(buffer.data(), 8190, 2));
}

// Compares each logical block listed by debugfs with the block the map finds, on a volume of 1 KiB
// blocks that needs triple indirection and on one of 4 KiB blocks.
TEST(Ext2BlockMap, EqualsDebugfsBmapThroughEveryIndirection) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "debugfs"}));
    struct Case {
        const char* kind;
        uint32_t bs;
        bool triple;
    };
    for (const Case& c : {Case{"ext2", 1024, true}, Case{"ext3", 4096, false}}) {
        const ext2test::Image image = ext2test::Fixture(c.kind, c.bs, 128, c.triple);
        ASSERT_FALSE(image.path.empty()) << image.why;
        MemoryDevice device(ext2test::ReadImage(image.path));
        const CExt2FileSystem fs(&device, kPrimarySuperBlockSector);
        const auto oracle = ext2test::BlockMapOracle(image);
        // Guards against an oracle with missing inodes, which would make the loop below pass while
        // checking too little.
        ASSERT_EQ(oracle.size(), c.triple ? 3u : 2u);
        for (const auto& [inodeNumber, blocks] : oracle) {
            CExt2Inode inode(&fs);
            inode.Load(inodeNumber);
            CExt2BlockMap map(inode);
            // The oracle's map is ordered, so the seeks go upwards, and one map object serves all
            // blocks of an inode.
            for (const auto& [logical, physical] : blocks) {
                map.Seek(logical);
                ASSERT_EQ(map.GetBlock(), physical) << "inode " << inodeNumber << " block " << logical;
            }
        }
        // Proves that the oracle reaches the triple range at all: the last block listed for the
        // highest inode must lie beyond 65804.
        if (c.triple) {
            // 12 + 256 + 256² blocks of 1 KiB come before the triple indirect range.
            EXPECT_GT(oracle.rbegin()->second.rbegin()->first, 12u + 256 + 65536);
        }
    }
}

// Damages one directory entry at a time and expects the builder to return a tree all the same.
// What the tree then holds is left open.
TEST(Ext2DirIterator, CraftedEntriesEndTheWalkWithinTheirBytes) {
    const std::vector<uint8_t> bytes = Mke2fs("dirent", "-t ext2 -b 1024 -I 128", "8M");
    MemoryDevice intact(bytes);
    const CExt2FileSystem fs(&intact, kPrimarySuperBlockSector);
    CExt2Inode root(&fs);
    root.Load(kRootInode);
    // The undamaged volume is opened first only to learn where the root directory's first block
    // lies in the image.
    const size_t block = static_cast<size_t>(root.BlockPointer(0)) * 1024;
    struct Case {
        const char* name;
        size_t offset;  // in the root's first block
        uint32_t width;
        // The entry begins with a 4-byte inode number, then 2 bytes of record length at 4 and the
        // name length at 6. The entries ".", ".." and "lost+found" take 12, 12 and 20 bytes, so
        // "sub" begins at 44 and its name length is byte 50.
        uint32_t value;
    };
    // ".", "..", "lost+found", then "sub" (the last entry, reaching to the block's end).
    for (const Case& c : {Case{"last_name_255", 24 + 20 + 6, 1, 255}, Case{"record_length_0", 12 + 4, 2, 0},
                          Case{"record_length_odd", 12 + 4, 2, 1022}, Case{"record_past_block", 24 + 20 + 4, 2, 4000},
                          Case{"dot_dot_name_255", 12 + 6, 1, 255}}) {
        std::vector<uint8_t> damaged = bytes;
        if (c.width == 1) damaged[block + c.offset] = static_cast<uint8_t>(c.value);
        else PutLe16(damaged, block + c.offset, static_cast<uint16_t>(c.value));
        MemoryDevice device(damaged);
        Ext2TreeBuildRequest request;
        FileTreeHandle<CFileSystemNode> tree(RunExt2TreeBuilder(&device, nullptr, &request));
        EXPECT_NE(tree, nullptr) << c.name;
    }
}

struct Utf8Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u16string units;  // empty: the conversion fails
};

class Utf8Names : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Names, Convert) {
    const Utf8Case& c = GetParam();
    char16_t out[64] = {};
    // The result is the number of UTF-16 units, and 0 on failure, so a failed conversion compares
    // equal to the empty string in the table.
    const size_t n = Utf8ToUtf16(c.bytes.data(), c.bytes.size(), out, 64);
    EXPECT_EQ(std::u16string(out, n), c.units);
}

// A wrong byte inside the text fails the whole name, but a sequence cut off by the end keeps what
// came before: "ab" survives the two bytes of a three-byte character. F0 9F 98 80 needs two units,
// D83D and DE00. F7 BF BF BF would be 0x1FFFFF, above the last code point 0x10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Ext2, Utf8Names,
    ::testing::Values(Utf8Case{"ascii", {'a', 'b'}, u"ab"}, Utf8Case{"e_acute", {'e', 0xC3, 0xA9}, u"e\u00e9"},
                      Utf8Case{"stray_continuation", {'a', 0xA9, 'b'}, u""},
                      Utf8Case{"bad_continuation", {0xC3, 'x', 'y'}, u""},
                      Utf8Case{"cut_sequence_keeps_the_rest", {'a', 'b', 0xE2, 0x82}, u"ab"},
                      Utf8Case{"surrogate_pair", {0xF0, 0x9F, 0x98, 0x80, '.'}, u"\U0001F600."},
                      Utf8Case{"above_unicode_fails_early", {'a', 0xF7, 0xBF, 0xBF, 0xBF, 'z'}, u""}),
    velta::test::ParamName());

TEST(Ext2Names, AnsiKeepsUtf8AndRawBytesWhenDecodingFails) {
    const uint8_t accented[] = {'c', 'a', 'f', 0xC3, 0xA9};
    char out[8] = {};
    // The buffer size passed equals the input's length, so there is no room for a terminator, and
    // the string below is built with an explicit length of 5.
    ASSERT_EQ(Utf8ToAnsi(accented, sizeof accented, out, sizeof accented), sizeof accented);
    EXPECT_EQ(std::string(out, 5), "caf\xC3\xA9");
    const uint8_t stray[] = {'a', 0x80};
    // The stray continuation byte gives 0, which tells the caller that nothing was decoded.
    EXPECT_EQ(Utf8ToAnsi(stray, sizeof stray, out, sizeof stray), 0u);
}

// Checks known Windows exception codes by name, and that a code without a name gives the
// EXCEPTION_UNKNOWN text.
TEST(Ext2Errors, StructuredExceptionNamesTheWindowsConstants) {
    EXPECT_STREQ(CStructuredException(0xC0000005).what(), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(CStructuredException(0xC00000FD).what(), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(CStructuredException(0x80000001).what(), "EXCEPTION_GUARD_PAGE");
    EXPECT_STREQ(CStructuredException(0x12345678).what(), "EXCEPTION_UNKNOWN");
}

TEST(Ext2Time, LocalCalendarTimeWithoutUtcConversion) {
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ here, so each setenv in this test is followed by this
    // call.
    tzset();
    EXPECT_EQ(TimeFromExt2(0), 0u);
    // Zero and negative times count as no time and give 0, not a date around 1970.
    EXPECT_EQ(TimeFromExt2(-5), 0u);
    // 11644473600 seconds lie between 1601 and 1970, and a FILETIME counts units of 100 ns, ten
    // million a second.
    EXPECT_EQ(TimeFromExt2(1), (1 + 11644473600ull) * 10000000);
    // In a POSIX TZ string the sign is reversed: CET-1 is one hour ahead of UTC.
    setenv("TZ", "CET-1", 1);
    tzset();
    // One hour east of UTC: the local wall clock is written as if it were UTC.
    EXPECT_EQ(TimeFromExt2(1), (1 + 3600 + 11644473600ull) * 10000000);
    // Put back to UTC because the setting belongs to the whole process and would shift times in
    // tests that run later.
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace

namespace {

TEST(Ext2Errors, LogGoesBesideTheProgramWithTypeNameAndText) {
    const std::string path = velta::ProgramFolder() + "/Ext2Error.log";
    // Removes a log left by an earlier run, whose lines could satisfy the checks below.
    std::remove(path.c_str());
    LogExt2Exception(std::range_error("CExt2FileSystem::ReadBlocks"));
    LogExt2Exception(CExt2BadGroupDescriptor());
    // A null message must be accepted too. No line is expected for it.
    LogExt2Error(nullptr);
    const std::string text = velta::test::ReadFileBytes(path);
    // Other test programs may append between the lines: each is looked for on its own.
    for (const char* line : {"std::range_error\n", "CExt2FileSystem::ReadBlocks\n", "CExt2BadGroupDescriptor\n"}) {
        // The type name and the message are looked for as separate lines, so the order in which
        // they were written is not checked.
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    std::remove(path.c_str());
}

}  // namespace
