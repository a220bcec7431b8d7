// Images made and read by velta-probe, checked with real tools: mkfs.fat, cmp, dd, Python's zlib, bzip2.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ImageTestSupport.h"

using namespace velta::test;

namespace {

class ImageTools : public ::testing::Test {
protected:
    void SetUp() override { m_dir = ScratchDir("tools"); }
    int Probe(const std::string& args, std::string* out = nullptr) { return RunShell(ProbePath() + " " + args, out); }
    // Comparisons read a tool's output through bash's process substitution.
    int Bash(const std::string& command) { return RunShell("bash -c '" + command + "'"); }
    // Goes unquoted into the shell commands of the tests, so the path must hold no spaces or shell
    // characters.
    std::string m_dir;
};

// Cuts block b out of slice 0 with dd at the offsets its index entries give.
std::string CutBlockCommand(const std::string& edi, uint32_t block) {
    const std::string index = ReadFileBytes(edi);
    // The entry of a block holds the end of its record, and the entry before it is the start, so
    // block 0 has to take 0. For block 2 the start is read at byte 516 of the index and the end at
    // byte 520.
    const uint32_t end = Le32At(index, 512 + 4 * block);
    const uint32_t start = block == 0 ? 0 : Le32At(index, 512 + 4 * (block - 1));
    std::string slice = edi.substr(0, edi.size() - 3) + "part0.edf";
    // The iflag makes dd take skip and count as bytes; without it they would be blocks of 512. The
    // 512 added to start steps over the lead of the slice file, which the index offsets do not
    // include.
    return "dd if=" + slice + " iflag=skip_bytes,count_bytes skip=" + std::to_string(512 + start) +
           " count=" + std::to_string(end - start) + " status=none";
}

}  // namespace

TEST_F(ImageTools, FatVolumeRoundTripsForEveryMethodAndARange) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy"}));
    const std::string fat = m_dir + "/fat.img";
    // mkfs.fat -C makes the file itself, 3000 blocks of 1024 bytes, which are the 6000 sectors and
    // 3072000 bytes compared below.
    ASSERT_EQ(RunShell("mkfs.fat -C -i 12345678 -n VELTA " + fat + " 3000 >/dev/null && seq 1 40000 > " + m_dir +
                       "/n.txt && MTOOLS_SKIP_CHECK=1 mcopy -i " + fat + " " + m_dir + "/n.txt ::n.txt"), 0);
    for (const char* args : {"--method stored", "--method zlib --level 1", "--method zlib --level 5",
                             "--method zlib --level 9", "--method bzip2 --level 9", "--method lzma"}) {
        // The name is the same for each method, so every round after the first also writes over
        // the image of the round before.
        const std::string edi = m_dir + "/fat.edi";
        std::string out;
        ASSERT_EQ(Probe("image-create " + fat + " " + edi + " " + args + " --slice-sectors 2048 --threads 2", &out), 0) << args;
        EXPECT_EQ(out, "image\t" + edi + "\nblocks\t24\n");
        // 6000 sectors fill 23 blocks and 112 sectors of a 24th: the device shows whole blocks.
        EXPECT_EQ(Bash(ProbePath() + " image-read " + edi + " | head -c 3072000 | cmp - " + fat), 0) << args;
        // The last ten sectors of the source. Block 23 starts at sector 5888, so they are its
        // sectors 102 to 111, right before the padding.
        EXPECT_EQ(Bash(ProbePath() + " read " + edi + " 5990 10 | cmp - <(dd if=" + fat +
                           " bs=512 skip=5990 count=10 status=none)"), 0) << args;
    }
    const std::string part = m_dir + "/range.edi";
    ASSERT_EQ(Probe("image-create " + fat + " " + part + " --method zlib --first 100 --count 700 >/dev/null"), 0);
    // Sector 0 of the image is sector 100 of the source, hence the skip on the dd side only. 700
    // sectors are 358400 bytes.
    EXPECT_EQ(Bash(ProbePath() + " image-read " + part + " | head -c 358400 | cmp - <(dd if=" + fat +
                       " bs=512 skip=100 count=700 status=none)"), 0);
    // 700 sectors take three blocks, or 768 sectors, so 68 sectors (34816 bytes) of zeros must
    // follow. tail counts from 1, so +358401 starts at the first byte after the data.
    EXPECT_EQ(Bash(ProbePath() + " image-read " + part + " | tail -c +358401 | cmp - <(head -c 34816 /dev/zero)"), 0);
}

TEST_F(ImageTools, BlocksInflateWithPythonZlibAndBzip2) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3", "bzip2"}));
    MemoryDevice source = MemoryDevice::Stamped(1000);
    WriteFileBytes(m_dir + "/s.img", source.Contents());
    for (const char* level : {"1", "5", "9"}) {
        const std::string edi = m_dir + "/z" + level + ".edi";
        ASSERT_EQ(Probe("image-create " + m_dir + "/s.img " + edi + " --method zlib --level " + level + " >/dev/null"), 0);
        // Each level checks another block. Block 3 is the short one: it starts at sector 768 of
        // 1000, so dd finds only 232 sectors there, and since cmp also fails on a difference in
        // length, the record must unpack to just those, with no padding.
        const uint32_t block = level[0] == '1' ? 0 : level[0] == '5' ? 3 : 1;
        {
            const std::string cmd = CutBlockCommand(edi, block) +
                                    " | python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))'"
                                    " | cmp - <(dd if=" + m_dir + "/s.img bs=512 skip=" + std::to_string(block * 256) +
                                    " count=256 status=none)";
            // The python3 command has single quotes of its own, so the Bash helper, which wraps
            // its command in single quotes, cannot run it; double quotes go around it here. The
            // status is that of cmp, which also fails when python3 stops with an error and gives
            // no output.
            EXPECT_EQ(RunShell("bash -c \"" + cmd + "\""), 0) << level << " block " << block;
        }
    }
    const std::string edi = m_dir + "/b.edi";
    ASSERT_EQ(Probe("image-create " + m_dir + "/s.img " + edi + " --method bzip2 --level 9 >/dev/null"), 0);
    const std::string cmd = CutBlockCommand(edi, 2) + " | bzip2 -dc | cmp - <(dd if=" + m_dir +
                            "/s.img bs=512 skip=512 count=256 status=none)";
    EXPECT_EQ(RunShell("bash -c \"" + cmd + "\""), 0);
}

// A full target fails the job, and the image keeps the blocks written before: it reads back as the source's first
// blocks, whole, and says it was not finished.
TEST_F(ImageTools, AFullDestinationFailsTheJobAndKeepsTheBlocksBefore) {
    const std::string src = m_dir + "/src.img";
    // Noise does not shrink, so with zlib too the 4 MiB (32 blocks) overrun the 1 MiB that each
    // target below allows.
    WriteFileBytes(src, NoiseBytes(4 << 20, 5));
    auto expectFirstBlocks = [&](const std::string& edi) {
        std::string size, err;
        // The status of a pipeline is that of its last command, so this 0 comes from wc and says
        // nothing about the probe. The probe's own status is checked by the run without a pipe at
        // the end.
        EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " 2>" + m_dir + "/err | wc -c", &size), 0);
        const uint64_t bytes = std::stoull(size);
        // Needed because the comparison below would pass for an image that gives no bytes at all.
        EXPECT_GT(bytes, 0u) << "the blocks written before are out of reach";
        EXPECT_EQ(bytes % kImageBlockBytes, 0u);
        EXPECT_EQ(Bash(ProbePath() + " image-read " + edi + " 2>/dev/null | cmp - <(head -c " + std::to_string(bytes) +
                       " " + src + ")"), 0);
        err = ReadFileBytes(m_dir + "/err");
        EXPECT_NE(err.find(edi + " was not finished"), std::string::npos) << err;
        EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " >/dev/null 2>&1"), 1);
    };
    for (const char* method : {"stored", "zlib"}) {
        std::string err;
        // bash counts ulimit -f in units of 1024 bytes, so a file may grow to 1 MiB. A write past
        // that raises SIGXFSZ, which ends a process by default; exit status 1 and the message show
        // that the probe got the error back instead. The order of the redirections matters:
        // standard error goes to the string first, then standard output is dropped.
        EXPECT_EQ(RunShell("bash -c 'ulimit -f 1024; " + ProbePath() + " image-create " + src + " " + m_dir +
                           "/o.edi --method " + method + " 2>&1 >/dev/null'", &err), 1);
        EXPECT_NE(err.find("Cannot write to " + m_dir + "/o.part0.edf: File too large"), std::string::npos) << err;
        expectFirstBlocks(m_dir + "/o.edi");
    }

    const std::string mnt = m_dir + "/small";
    // Only this half needs root. The file size checks above have run by the time the test is
    // skipped.
    if (RunShell("mkdir -p " + mnt + " && mount -t tmpfs -o size=1m tmpfs " + mnt + " 2>/dev/null") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root)";
    }
    std::string err;
    const int rc = RunShell(ProbePath() + " image-create " + src + " " + mnt + "/o.edi --method zlib 2>&1 >/dev/null", &err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    // The error text of image-read goes to m_dir, not to the full volume, so reading back needs no
    // room there. The checks from the mount on are EXPECTs, so a failed one does not skip the
    // umount.
    expectFirstBlocks(mnt + "/o.edi");
    RunShell("umount " + mnt);
}

TEST_F(ImageTools, TheImageNeverOverwritesItsSource) {
    // The source is named as the image's first slice would be.
    const std::string src = m_dir + "/disk.part0.edf";
    WriteFileBytes(src, MemoryDevice::Stamped(64).Contents());
    std::string err;
    // disk.edi puts its first slice in disk.part0.edf, the source itself. Status 2 is what refused
    // arguments give as well, while a job that fails gives 1.
    EXPECT_EQ(Probe("image-create " + src + " " + m_dir + "/disk.edi 2>&1 >/dev/null", &err), 2);
    EXPECT_NE(err.find("is the source being imaged"), std::string::npos) << err;
    EXPECT_TRUE(ReadFileBytes(src) == MemoryDevice::Stamped(64).Contents());
    // A link planted where a slice goes is not followed.
    ASSERT_EQ(RunShell("ln -s " + m_dir + "/victim " + m_dir + "/img.part0.edf && echo keep > " + m_dir + "/victim"), 0);
    EXPECT_EQ(Probe("image-create " + src + " " + m_dir + "/img.edi 2>&1 >/dev/null", &err), 1);
    EXPECT_EQ(ReadFileBytes(m_dir + "/victim"), "keep\n");
}

TEST_F(ImageTools, TheImageNeverLandsOnTheDeviceBeingImaged) {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    ASSERT_TRUE(velta::test::ToolsInstalled({"losetup", "mke2fs"}));
    // A loop disk with a mounted file system: an image of the disk may not be written into that file system.
    const std::string script = m_dir + "/run.sh";
    // Status 77 means the machine lacks what the test needs. The trap is set before the mount, so
    // the loop device is detached even when mounting fails. The probe's statuses go to files
    // because the script itself ends with the status of ls.
    WriteFileBytes(script,
                   "set -u\ncd " + m_dir + "\ntruncate -s 8M disk.img && mke2fs -q -F disk.img >/dev/null 2>&1 || exit 77\n"
                   "loop=$(losetup -f --show disk.img) || exit 77\n"
                   "trap 'umount mnt 2>/dev/null; losetup -d $loop' EXIT\n"
                   "mkdir -p mnt && mount $loop mnt || exit 77\n"
                   "probe=" + ProbePath() + "\n"
                   "$probe image-create $loop mnt/inside.edi >/dev/null 2>inside.err; echo $? > inside.rc\n"
                   "$probe image-create $loop elsewhere.edi --method zlib >/dev/null 2>&1; echo $? > elsewhere.rc\n"
                   "ls mnt > mnt.list\n");
    const int rc = RunShell("bash " + script);
    if (rc == 77) GTEST_SKIP() << "loop devices or mounts are not available here";
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ReadFileBytes(m_dir + "/inside.rc"), "2\n");
    EXPECT_NE(ReadFileBytes(m_dir + "/inside.err").find("the device being imaged"), std::string::npos)
        << ReadFileBytes(m_dir + "/inside.err");
    // mke2fs makes lost+found, so this list shows that the refused image left no file behind.
    EXPECT_EQ(ReadFileBytes(m_dir + "/mnt.list"), "lost+found\n");
    // The same device is imaged to a folder outside its file system, which shows that the target
    // was refused and not the mounted source.
    EXPECT_EQ(ReadFileBytes(m_dir + "/elsewhere.rc"), "0\n");
}

TEST_F(ImageTools, ProbeArgumentsAreChecked) {
    WriteFileBytes(m_dir + "/s.img", MemoryDevice::Stamped(10).Contents());
    EXPECT_EQ(Probe("image-create " + m_dir + "/s.img " + m_dir + "/a.edi --method zip 2>/dev/null"), 2);
    EXPECT_EQ(Probe("image-create " + m_dir + "/s.img " + m_dir + "/a.edi --slice-sectors 100 2>/dev/null"), 2);
    // --first needs --count beside it. With both given, sectors 5 to 10 run past the ten of the
    // source, and that gives 1 instead of 2.
    EXPECT_EQ(Probe("image-create " + m_dir + "/s.img " + m_dir + "/a.edi --first 5 2>/dev/null"), 2);
    EXPECT_EQ(Probe("image-create " + m_dir + "/s.img " + m_dir + "/a.edi --first 5 --count 6 2>/dev/null"), 1);
    EXPECT_EQ(Probe("image-read " + m_dir + "/missing.edi 2>/dev/null"), 1);
    EXPECT_EQ(Probe("read " + m_dir + "/missing.edi 0 1 2>/dev/null"), 1);
}

// The shell names the path, so an existing image is replaced; standard error names each file that was, and the
// output stays as it is for a new image. Slices the new image does not reach are left and not named.
TEST_F(ImageTools, AnExistingImageIsReplacedAndEachReplacedFileNamed) {
    const std::string src = m_dir + "/s.img", edi = m_dir + "/keep.edi";
    WriteFileBytes(src, MemoryDevice::Stamped(1024).Contents());
    std::string out, err;
    ASSERT_EQ(Probe("image-create " + src + " " + edi + " --slice-sectors " + std::to_string(kImageMinSliceSectors) +
                        " 2>" + m_dir + "/first.err",
                    &out),
              0);
    EXPECT_EQ(ReadFileBytes(m_dir + "/first.err"), "") << "nothing was there to replace";
    // Kept because the second run overwrites out.
    const std::string fresh = out;
    ASSERT_TRUE(std::filesystem::exists(m_dir + "/keep.part3.edf")) << "four blocks, one a slice";
    const std::string leftSlice = ReadFileBytes(m_dir + "/keep.part3.edf");

    // 300 sectors are one block and 44 sectors of a second. Without --slice-sectors both go into
    // slice 0, so parts 1 to 3 of the first image stay on the disk.
    ASSERT_EQ(Probe("image-create " + src + " " + edi + " --first 0 --count 300 2>" + m_dir + "/second.err", &out), 0);
    EXPECT_EQ(out, "image\t" + edi + "\nblocks\t2\n");
    // Compared as a whole, so the order of index, list and slice is fixed, and a line about a
    // slice left alone would fail the test.
    EXPECT_EQ(ReadFileBytes(m_dir + "/second.err"), "velta-probe: replaced the existing file " + edi +
                                                         "\nvelta-probe: replaced the existing file " + m_dir +
                                                         "/keep.edp\nvelta-probe: replaced the existing file " + m_dir +
                                                         "/keep.part0.edf\n");
    EXPECT_EQ(ReadFileBytes(m_dir + "/keep.part3.edf"), leftSlice);
    EXPECT_EQ(Bash(ProbePath() + " image-read " + edi + " | head -c 153600 | cmp - <(head -c 153600 " + src + ")"), 0);
    EXPECT_EQ(fresh, "image\t" + edi + "\nblocks\t4\n");
}
