// velta-probe devices over a fixed set of image disks, compared with a golden listing.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace velta::test;

namespace {

bool HaveFixtureTools() {
    for (const char* t : {"sfdisk", "sgdisk", "mkfs.fat", "mke2fs", "mkntfs", "mkfs.exfat", "jq"}) {
        if (!HaveTool(t)) return false;
    }
    return true;
}

}  // namespace

TEST(ProbeDevices, ListingEqualsGoldenFile) {
    if (!HaveFixtureTools()) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, mke2fs, mkntfs, mkfs.exfat or jq not installed";
    const std::string dir = std::string(VELTA_TEST_WORK_DIR_FOR_FIXTURES) + "/partitioned";
    ASSERT_EQ(RunShell(SourcePath("tests/fixtures/make-partitioned-disks.sh") + " " + dir + " >/dev/null 2>&1"), 0);
    std::string out;
    ASSERT_EQ(RunShell("cd " + dir + " && VELTA_DISK_IMAGES='mbr.img:gpt.img,bus=7,vendor=Acme,product=Stick:missing.img:"
                       "whole.img,vendor=(none),product=Flat:A=floppy.img' " + ProbePath() + " devices", &out), 0);
    EXPECT_EQ(out, ReadFileBytes(SourcePath("tests/tools/golden/devices.txt")));
}

TEST(ProbeDevices, NoDiskListsNothingEvenWithAFloppy) {
    const std::string dir = ScratchDir("nodisk");
    ASSERT_EQ(RunShell("head -c 1474560 /dev/zero > " + dir + "/f.img"), 0);
    std::string out;
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES=" + dir + "/missing.img:A=" + dir + "/f.img " + ProbePath() + " devices", &out), 0);
    EXPECT_EQ(out, "");
}
