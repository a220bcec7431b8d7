// Tree recovery on a real FAT16 image filled by mtools, with a file fragmented around a freed gap: the nodes
// are built by hand from the chains mshowfat prints, and the copies are compared with the originals.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ByteReader.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using velta::test::ReadFileBytes;
using velta::test::RunShell;

namespace {

// The fixed seed gives the same bytes on every run, and a seed of its own for each file keeps one
// file's clusters from passing for another's.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// "::/c.bin <2-16> <27-46>" as runs counted from the first data cluster.
std::vector<DataRun> Chain(const std::string& image, const std::string& file) {
    // The first data cluster has the number 2, so "<2-16>" becomes the run {0, 15} and "<27-46>"
    // the run {25, 20}. A lone cluster is printed without a dash: "<5>" leaves the third group
    // unmatched and gives {3, 1}.
    std::string out;
    EXPECT_EQ(RunShell("mshowfat -i '" + image + "' '::" + file + "'", &out), 0);
    std::vector<DataRun> runs;
    const std::regex range("<([0-9]+)(-([0-9]+))?>");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), range); it != std::sregex_iterator(); ++it) {
        const int64_t first = std::stoll((*it)[1]);
        const int64_t last = (*it)[3].matched ? std::stoll((*it)[3]) : first;
        runs.push_back({first - 2, last - first + 1});
    }
    return runs;
}

// Builds one file node below parent, with check deciding whether recovery takes it. The list is
// made on the heap and not freed here once TakeRunList has it.
CFileNode* AddFile(CFileNode* parent, const std::string& name, int64_t size, const std::vector<DataRun>& runs,
                   uint8_t check) {
    auto* p = CreateFATFileProperties();
    p->SetName(name.c_str());
    p->SetFileSize(size);
    p->SetCheckState(check);
    auto* list = new CFATDataRunList;
    for (const DataRun& r : runs) list->AddRun(r);
    EXPECT_TRUE(p->TakeRunList(list));
    CFileNode* n = CreateFileNode();
    n->SetProperties(p);
    parent->AddChild(n);
    return n;
}

TEST(FatRecovery, FragmentedAndNestedFilesFromAnMtoolsImage) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy", "mdel", "mmd", "mshowfat"}));
    const std::string dir = velta::test::ScratchDir("fat");
    const std::string image = dir + "/f.img";
    // The sizes force the fragments. With 2048-byte clusters a.bin takes 15 clusters and b.bin the
    // 10 after it; c.bin needs 35, so 15 go into the gap a.bin leaves and 20 go behind b.bin.
    const std::string a = RandomBytes(30000, 1), b = RandomBytes(20000, 2), c = RandomBytes(70000, 3),
                      d = RandomBytes(5000, 4);
    velta::test::WriteFileBytes(dir + "/a.bin", a);
    velta::test::WriteFileBytes(dir + "/b.bin", b);
    velta::test::WriteFileBytes(dir + "/c.bin", c);
    velta::test::WriteFileBytes(dir + "/d.txt", d);
    // a.bin's clusters are freed before c.bin is written, so c.bin fills the gap and goes on after b.bin.
    ASSERT_EQ(RunShell("cd '" + dir + "' && truncate -s 8M f.img && mkfs.fat -i 12345678 f.img >/dev/null && "
                       "mcopy -i f.img a.bin ::a.bin && mcopy -i f.img b.bin ::b.bin && mdel -i f.img ::a.bin && "
                       "mcopy -i f.img c.bin ::c.bin && mmd -i f.img ::sub && mcopy -i f.img d.txt ::sub/d.txt"),
              0);
    const std::vector<DataRun> cRuns = Chain(image, "c.bin");
    // Where mtools puts the clusters is its own choice; without this check an unfragmented c.bin
    // would pass and prove nothing about run order.
    ASSERT_GE(cRuns.size(), 2u) << "c.bin is not fragmented";

    CImageFileDevice device(image.c_str());
    ASSERT_TRUE(device.Open());
    uint8_t boot[512];
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    velta::ByteReader r(boot, sizeof boot);
    const uint32_t spc = r.u8(13);
    // Reserved sectors, then the FAT copies times their length, then the root directory of 32-byte
    // entries rounded up to whole sectors: 512 entries take 32. Cluster 2 starts there, which fits
    // the runs Chain counts from zero.
    const uint32_t firstData = r.le16(14) + r.u8(16) * r.le16(22) + (r.le16(17) * 32 + 511) / 512;

    CFileSystemNode* root = CreateFileSystemNode();
    root->SetGeometry(firstData, spc);
    root->SetFileSystemType(1);
    auto* rootProps = CreateFATFileProperties();
    rootProps->SetName("root");
    rootProps->SetAttributes(kAttrDirectory);
    root->SetProperties(rootProps);
    auto* subProps = CreateFATFileProperties();
    subProps->SetName("SUB");
    subProps->SetAttributes(kAttrDirectory);
    CFileNode* sub = CreateFileNode();
    sub->SetProperties(subProps);
    AddFile(sub, "D.TXT", 5000, Chain(image, "sub/d.txt"), kCheckFull);
    root->AddChild(sub);
    AddFile(root, "C.BIN", 70000, cRuns, kCheckFull);
    AddFile(root, "B.BIN", 20000, Chain(image, "b.bin"), kCheckNone);
    // The folders were given no check state of their own; this works them out from the files
    // below, so it has to come after the last file is added and before recovery, which writes
    // nothing for an unticked root.
    UpdateDirectoryChecks(root);

    RecoverTreeJob job;
    const std::string out = dir + "/out";
    ASSERT_EQ(RecoverCheckedTree(nullptr, &device, job, root, out.c_str(), nullptr), 1);
    EXPECT_EQ(job.filesRecovered, 2);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 70000 random bytes.
    EXPECT_TRUE(ReadFileBytes(job.createdFolder + "/C.BIN") == c);
    EXPECT_TRUE(ReadFileBytes(job.createdFolder + "/SUB/D.TXT") == d);
    EXPECT_FALSE(fs::exists(job.createdFolder + "/B.BIN"));
    FreeFileTree(root);
}

}  // namespace
