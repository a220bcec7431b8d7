// velta-probe devices over a fixed set of image disks, compared with a golden listing, and devices and disks over a
// drive of 4096-byte sectors.
#include <gtest/gtest.h>

#include "support/FourKibibyteSectorDisk.h"
#include "support/TestSupport.h"

using namespace velta::test;

TEST(ProbeDevices, ListingEqualsGoldenFile) {
    ASSERT_TRUE(ToolsInstalled({"sfdisk", "sgdisk", "mkfs.fat", "mke2fs", "mkntfs", "mkfs.exfat", "jq"}));
    const std::string dir = std::string(VELTA_TEST_WORK_DIR_FOR_FIXTURES) + "/partitioned";
    ASSERT_EQ(RunShell(SourcePath("tests/fixtures/make-partitioned-disks.sh") + " " + dir + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(RunShell(SourcePath("tests/fixtures/make-dynamic-disks.sh") + " " VELTA_MAKE_LDM_DISKS " " + dir + "/dynamic >/dev/null 2>&1"), 0);
    std::string out;
    ASSERT_EQ(RunShell("cd " + dir + " && VELTA_DISK_IMAGES='mbr.img:gpt.img,bus=7,vendor=Acme,product=Stick:missing.img:"
                       "whole.img,vendor=(none),product=Flat:"
                       "dynamic/ldm0.img,vendor=Dyn,product=Zero:dynamic/ldm1.img,product=One:dynamic/ldm2.img:A=floppy.img' " + ProbePath() + " devices", &out), 0);
    EXPECT_EQ(out, ReadFileBytes(SourcePath("tests/tools/golden/devices.txt")));
}

TEST(ProbeDevices, FloppyDrivesNeedADiskAndDriveA) {
    const std::string dir = ScratchDir("floppies");
    ASSERT_EQ(RunShell("head -c 1474560 /dev/zero > " + dir + "/f.img && head -c 1048576 /dev/zero > " + dir + "/d.img"), 0);
    const std::string f = dir + "/f.img", d = dir + "/d.img";
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/missing.img:A=" + f, ""},  // no disk: nothing at all
        {d + ":B=" + f, ""},                // no drive A: drive B is not looked at
        {d + ":A=" + f + ":B=" + f, "0\tA\tUNKNOWN\t\t0\t1\t0\t-\t\n0\tB\tUNKNOWN\t\t0\t1\t0\t-\t\n"},
    };
    for (const auto& [images, expected] : cases) {
        std::string out;
        ASSERT_EQ(RunShell("VELTA_DISK_IMAGES='" + images + "' " + ProbePath() + " devices", &out), 0);
        EXPECT_EQ(out, expected) << images;
    }
}

// mformat writes a partition entry for the floppy itself, at sector 0 over the whole disk: one volume, listed once.
TEST(ProbeDevices, FloppyImageCarryingAnEntryForItselfIsListedOnce) {
    ASSERT_TRUE(ToolsInstalled({"mformat"}));
    const std::string image = ScratchDir("mformat") + "/floppy.img";
    ASSERT_EQ(RunShell("rm -f " + image + " && MTOOLS_SKIP_CHECK=1 mformat -f 1440 -C -N 0ff1ce00 -v MFORMATVOL -i " +
                       image + " ::"), 0);
    // The entry mformat writes: first sector 0, 2880 sectors.
    ASSERT_EQ(ReadFileBytes(image).substr(446 + 8, 8), std::string("\0\0\0\0\x40\x0b\0\0", 8));
    std::string out;
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES='" + image + "' " + ProbePath() + " devices", &out), 0);
    EXPECT_EQ(out, "0\tC\tFAT12\tMFORMATVOL\t0\t0\t0\t0:0+2880\tfloppy.img\n");
}

// An sfdisk table and a FAT volume in 4096-byte units, which read in 512-byte sectors would be partitions at an
// eighth of their offsets: the drive is one RAW entry over all its 512-byte sectors, named for what is not read, and
// the carve still finds the picture.
TEST(ProbeDevices, DriveOfFourKibibyteSectorsIsListedWholeForCarvingWithItsNote) {
    FourKibibyteSectorDisk disk;
    if (disk.device.empty()) GTEST_SKIP() << disk.why;
    const std::string probe = "VELTA_DISK_IMAGES='" + disk.device + "' " + ProbePath();
    std::string out;
    ASSERT_EQ(RunShell(probe + " devices", &out), 0);
    EXPECT_EQ(out, "0\t*\tRAW\t\t0\t0\t0\t0:0+131072\t" + disk.Name() + " | " + kFourKibibyteSectorNote + "\n");
    ASSERT_EQ(RunShell(probe + " disks", &out), 0);
    EXPECT_EQ(out, "0\t131072\t512\t0\t\t" + disk.Name() + "\t" + kFourKibibyteSectorNote + "\n");

    const std::string carved = ScratchDir("carve-4k");
    ASSERT_EQ(RunShell(probe + " carve disk:0 '" + carved + "' >/dev/null 2>&1"), 0);
    const std::vector<std::vector<std::string>> manifest = ReadManifest(disk.image + ".manifest");
    ASSERT_FALSE(manifest.empty());
    bool found = false;
    for (const auto& [path, hash] : Sha256Tree(carved)) found = found || hash == manifest[0][2];
    EXPECT_TRUE(found) << manifest[0][1] << " was not carved";
}
