// velta-probe as tests and benchmarks call it from the shell.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using velta::test::ProbePath;
using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir("probe");
        ASSERT_EQ(RunShell("head -c 4194304 /dev/urandom > " + m_dir + "/a.img && head -c 1049000 /dev/urandom > " + m_dir +
                           "/b.img"), 0);
    }
    std::string m_dir;
};

}  // namespace

TEST_F(Probe, DisksListsImagesInOrder) {
    std::string out;
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES=" + m_dir + "/a.img:" + m_dir + "/b.img,bus=7,vendor=Acme,product=Stick " +
                       ProbePath() + " disks", &out), 0);
    EXPECT_EQ(out, "0\t8192\t512\t0\t\ta.img\n1\t2048\t512\t7\tAcme\tStick\n");
}

TEST_F(Probe, ReadEqualsDdForFilesAndDisks) {
    std::string ours, theirs, viaDisk;
    ASSERT_EQ(RunShell(ProbePath() + " read " + m_dir + "/a.img 2048 16", &ours), 0);
    ASSERT_EQ(RunShell("dd if=" + m_dir + "/a.img bs=512 skip=2048 count=16 status=none", &theirs), 0);
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES=" + m_dir + "/a.img " + ProbePath() + " read disk:0 2048 16", &viaDisk), 0);
    EXPECT_EQ(ours.size(), 16u * 512);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(viaDisk, theirs);
}

TEST_F(Probe, ErrorsAreReportedWithExitCodes) {
    EXPECT_EQ(RunShell(ProbePath() + " read " + m_dir + "/a.img 8190 4 >/dev/null 2>&1"), 1);
    EXPECT_EQ(RunShell(ProbePath() + " read " + m_dir + "/missing.img 0 1 >/dev/null 2>&1"), 1);
    EXPECT_EQ(RunShell(ProbePath() + " read " + m_dir + "/a.img x 1 >/dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(ProbePath() + " nonsense >/dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell("VELTA_DISK_IMAGES=" + m_dir + "/a.img " + ProbePath() + " read disk:3 0 1 >/dev/null 2>&1"), 1);
}

// The usage without a command lists every command's line, and a command given too little prints that same line.
TEST(ProbeUsage, EachCommandTellsTheLineOfTheFullUsage) {
    std::string full;
    EXPECT_EQ(RunShell(ProbePath() + " 2>&1", &full), 2);
    EXPECT_NE(full.find("  velta-probe deepscan SOURCE [--raw-only] [--types LIST] [--save FILE.rdf] [--threads N]\n"),
              std::string::npos) << full;
    for (const char* command : {"read", "rdf-dump", "tree", "image-create", "image-read", "recover", "deepscan", "load",
                                "carve", "lost-partitions"}) {
        std::string own;
        EXPECT_EQ(RunShell(ProbePath() + " " + command + " 2>&1", &own), 2) << command;
        const std::string prefix = "usage: velta-probe ";
        ASSERT_EQ(own.rfind(prefix, 0), 0u) << own;
        EXPECT_NE(full.find("  velta-probe " + own.substr(prefix.size())), std::string::npos) << own;
    }
}
