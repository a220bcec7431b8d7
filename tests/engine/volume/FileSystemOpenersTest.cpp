// The opener table: which reader a type code picks, and each probe over volumes made by the file systems' own
// tools, where only the volume's own row may claim it.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/FileSystemType.h"
#include "engine/volume/FileSystemOpeners.h"
#include "storage/device/CImageFileDevice.h"

#include "FatTestSupport.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace {

using velta::test::RunShell;

TEST(FileSystemOpeners, EachTypeCodeHasItsReader) {
    // The rows are compared by address, so the lookup must return the table's own entry and not an
    // equal copy.
    const FileSystemOpener* fat = &FileSystemOpenerOf(FileSystemFamily::kFat);
    const FileSystemOpener* ntfs = &FileSystemOpenerOf(FileSystemFamily::kNtfs);
    const FileSystemOpener* ext2 = &FileSystemOpenerOf(FileSystemFamily::kExt2);
    // Besides the known codes, the rows hold RAW, unknown and two numbers outside the known ones;
    // for these the lookup must give null, which callers have to test for.
    const struct {
        uint32_t type;
        const FileSystemOpener* opener;
    } rows[] = {
        {kFsFat12, fat}, {kFsFat16, fat},         {kFsFat32, fat},  {kFsExFat, fat}, {kFsNtfs, ntfs},
        {kFsExt2, ext2}, {kFsExt3, ext2},         {kFsRaw, nullptr}, {kFsUnknown, nullptr},
        {9, nullptr},    {0xFFFFFFFF, nullptr},
    };
    for (const auto& row : rows) EXPECT_EQ(FileSystemOpenerFor(row.type), row.opener) << row.type;
    // An ASSERT, because the index checks that follow would read past the end of a shorter table.
    ASSERT_EQ(FileSystemOpeners().size(), 3u);
    EXPECT_EQ(&FileSystemOpeners()[0], fat) << "FAT is probed first, then NTFS, then Ext2";
    EXPECT_EQ(&FileSystemOpeners()[1], ntfs);
    EXPECT_EQ(&FileSystemOpeners()[2], ext2);
}

// Each volume is named by its own row only, with the type and size its boot sector or superblock gives; the
// whole-volume tree type agrees, except NTFS's, which only a build can confirm.
TEST(FileSystemOpeners, OnlyTheVolumesOwnRowClaimsIt) {
    // Without these tools the images below cannot be made, so the test stops here with a clear
    // failure.
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkntfs", "mkfs.exfat"}));
    const std::string dir = velta::test::ScratchDir("FileSystemOpeners");
    const std::string fat16 = velta::test::FatFixtureDir("fat16");
    ASSERT_FALSE(fat16.empty());
    const std::string exfat = dir + "/exfat.img";
    ASSERT_TRUE(velta::test::MakeExFatImage(exfat, 8 << 20, "4K", "EXVOL"));
    const std::string ntfs = dir + "/ntfs.img";
    // truncate makes a 16 MiB file, and -F lets mkntfs format it although it is no block device.
    ASSERT_EQ(RunShell("truncate -s 16M '" + ntfs + "' && mkntfs -F -Q -q -L NTVOL '" + ntfs + "' >/dev/null 2>&1"), 0);
    std::string why;
    const std::string ext2 = velta::test::CachedFixture("make-ext2-image.sh", "ext2 1024 128", "ext2-1024-128.img", why);
    ASSERT_FALSE(ext2.empty()) << why;

    const struct {
        std::string path;
        FileSystemType type;
        // Zero means that the exact size is not compared, only that it is above zero. NTFS counts
        // one sector fewer than the image has, 32768 - 1 = 32767, because the last one holds the
        // backup boot sector. The exFAT image gives 8 MiB / 512 = 16384.
        uint64_t totalSectors;
    } volumes[] = {
        {fat16 + "/fat16.img", kFsFat16, 0},
        {exfat, kFsExFat, (8u << 20) / 512},
        {ntfs, kFsNtfs, (16u << 20) / 512 - 1},
        {ext2, kFsExt2, 0},
    };
    for (const auto& v : volumes) {
        CImageFileDevice device(v.path.c_str());
        ASSERT_TRUE(device.IsOpen()) << v.path;
        const FileSystemOpener* own = FileSystemOpenerFor(v.type);
        // Each row probes each volume, not just the first that fits. The table is probed in order,
        // so a false claim by an early row would hide the right reader further down.
        for (const FileSystemOpener& opener : FileSystemOpeners()) {
            const VolumeIdentity id = opener.probe(&device, 0);
            const uint32_t treeType = opener.treeType(&device);
            // The row's address decides whether this is the volume's own reader; all other rows
            // must leave both type and size empty.
            if (&opener == own) {
                EXPECT_EQ(id.type, v.type) << v.path;
                EXPECT_EQ(treeType, uint32_t{v.type}) << v.path;
                if (v.totalSectors != 0) {
                    EXPECT_EQ(id.totalSectors, v.totalSectors) << v.path;
                } else {
                    EXPECT_GT(id.totalSectors, 0u) << v.path;
                }
            } else {
                EXPECT_EQ(id.type, kFsUnknown) << opener.name << " over " << v.path;
                EXPECT_EQ(id.totalSectors, 0u) << opener.name << " over " << v.path;
                // A row whose tree type is a guess may name its type even over a foreign volume,
                // so only the other rows are held to answering unknown.
                if (!opener.treeTypeIsGuess) {
                    EXPECT_EQ(treeType, uint32_t{kFsUnknown}) << opener.name << " over " << v.path;
                }
            }
        }
    }
}

TEST(FileSystemOpeners, AVolumeTooShortOrMissingIsNoOnesVolume) {
    const std::string dir = velta::test::ScratchDir("FileSystemOpenersShort");
    const std::string fat16 = velta::test::FatFixtureDir("fat16");
    ASSERT_FALSE(fat16.empty());
    // The FAT boot sector alone: the FAT probe reads four sectors, so a one-sector volume is not named FAT.
    const std::string one = dir + "/one-sector.img";
    // Keeps 512 bytes of a real FAT16 volume: the boot sector is valid, but nothing follows it. An
    // Ext2 superblock, at byte 1024, would lie past the end as well.
    ASSERT_EQ(RunShell("head -c 512 '" + fat16 + "/fat16.img' > '" + one + "'"), 0);
    CImageFileDevice device(one.c_str());
    ASSERT_TRUE(device.IsOpen());
    for (const FileSystemOpener& opener : FileSystemOpeners()) {
        EXPECT_EQ(opener.probe(&device, 0).type, kFsUnknown) << opener.name;
        // A missing device must give unknown too, so each probe has to check the pointer before it
        // reads.
        EXPECT_EQ(opener.probe(nullptr, 0).type, kFsUnknown) << opener.name;
    }
    // The same device was refused by the FAT probe above. The two answers differ by design of the
    // table, so a change that makes treeType use the probe's checks would fail here.
    EXPECT_EQ(FileSystemOpenerOf(FileSystemFamily::kFat).treeType(&device), uint32_t{kFsFat16})
        << "a whole volume is read as FAT by its boot sector alone";
}

}  // namespace
