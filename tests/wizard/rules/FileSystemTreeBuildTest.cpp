// The builder dispatch: which builder a file-system type picks, the FAT option word it passes, and real builds of
// FAT, exFAT, NTFS and Ext2 volumes made by their own tools, cancelled or not.
#include <gtest/gtest.h>

#include <string>

#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IFileProperties.h"
#include "engine/volume/FileSystemOpeners.h"
#include "storage/device/CImageFileDevice.h"
#include "wizard/rules/FileSystemTreeBuild.h"

#include "ExFatImageWriter.h"
#include "FatTestSupport.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace {

using velta::test::RunShell;

// Checks the way from a file-system type to a directory tree, first in tables and then on real
// images. The tables pin the name and opener of each type and the option bits a FAT build
// receives. The build tests pass BuildFileSystemTree a type, a device, an optional progress
// callback and an optional runner, and read back three results: the root, the cancelled flag and
// the failure text. No tree with an empty failure means the type has no builder, while a builder
// that rejects the volume leaves a reason.
TEST(FileSystemTreeBuild, EachFileSystemNameHasItsBuilder) {
    // Every type code by the name the type table gives it: the names a reader reads, and no reader for the rest.
    const FileSystemOpener* fat = &FileSystemOpenerOf(FileSystemFamily::kFat);
    // EXFAT shares the FAT opener and EXT3 the EXT2 one. Code 99 stands for a number outside the
    // table, which must fall back to UNKNOWN and no opener.
    const struct {
        uint32_t type;
        const char* name;
        const FileSystemOpener* opener;
    } rows[] = {
        {kFsNtfs, "NTFS", &FileSystemOpenerOf(FileSystemFamily::kNtfs)},
        {kFsFat12, "FAT12", fat},
        {kFsFat16, "FAT16", fat},
        {kFsFat32, "FAT32", fat},
        {kFsExFat, "EXFAT", fat},
        {kFsExt2, "EXT2", &FileSystemOpenerOf(FileSystemFamily::kExt2)},
        {kFsExt3, "EXT3", &FileSystemOpenerOf(FileSystemFamily::kExt2)},
        {kFsRaw, "RAW", nullptr},
        {kFsUnknown, "UNKNOWN", nullptr},
        {99, "UNKNOWN", nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(FileSystemTypeName(row.type), row.name) << row.type;
        // Compares addresses, so FileSystemOpenerOf has to return the same object on every call
        // for a family.
        EXPECT_EQ(FileSystemOpenerFor(row.type), row.opener) << row.name;
    }
}

// The option word a FAT build gets: the boot-record bits of the type, and the FAT copies the settings allow.
TEST(FileSystemTreeBuild, TheFatOptionWordFollowsTheTypeAndTheSettings) {
    CScanSettings* settings = GetScanSettings();
    // The settings object is shared by the whole process, so it is copied here and put back after
    // the loop. The loop uses EXPECT, which does not return early, so a wrong word still reaches
    // the restore.
    const CScanSettings saved = *settings;
    // The word is the type's bits joined with 0xC0 for the first FAT copy and 0x300 for the
    // second. FAT16 with both gives 0x03 + 0xC0 + 0x300 = 0x3C3, and FAT32 with only the second
    // gives 0x0C + 0x300 = 0x30C. NTFS gets 0 even with both copies allowed.
    const struct {
        uint32_t type;
        bool first, second;
        uint32_t word;
    } rows[] = {
        {kFsFat12, true, true, 0x3C3},   {kFsFat16, true, true, 0x3C3},  {kFsFat32, true, true, 0x3CC},
        {kFsExFat, true, true, 0xFC0},   {kFsFat16, true, false, 0xC3},  {kFsFat32, false, true, 0x30C},
        {kFsExFat, false, false, 0xC00}, {kFsNtfs, true, true, 0},
    };
    for (const auto& row : rows) {
        settings->useFirstFatCopy = row.first;
        settings->useSecondFatCopy = row.second;
        EXPECT_EQ(FATEvidenceForVolumeType(row.type), row.word) << row.type << " " << row.first << row.second;
    }
    *settings = saved;
}

// Answers -1 to every question: a cancel confirmed while the build ran.
class CancellingCallback : public IDIRBuildCallback {
public:
    // Every method cancels, so the test does not depend on which of them the builder asks first.
    int BeginStep(const char*, int) override { return kCallbackCancelled; }
    int Advance(int) override { return kCallbackCancelled; }
    int SetPos(int) override { return kCallbackCancelled; }
    int EndStep() override { return kCallbackCancelled; }
    int IsCancelled() override { return kCallbackCancelled; }
};

class CountingCallback : public IDIRBuildCallback {
public:
    // The comma operator counts the step first and then returns the value that lets the build go
    // on.
    int BeginStep(const char*, int) override { return ++steps, kCallbackContinue; }
    int Advance(int) override { return kCallbackContinue; }
    int SetPos(int) override { return kCallbackContinue; }
    int EndStep() override { return kCallbackContinue; }
    int IsCancelled() override { return kCallbackContinue; }
    int steps = 0;
};

// Looks at direct children only and compares names exactly, case included. Nodes without
// properties are passed over.
bool HasChildNamed(const CFileNode* root, const std::string& name) {
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->GetProperties() != nullptr && name == c->GetProperties()->GetName()) return true;
    }
    return false;
}

TEST(FileSystemTreeBuild, AFatVolumeIsReadOnTheGivenRunnerAndACancelDropsItsTree) {
    const std::string dir = velta::test::FatFixtureDir("fat16");
    ASSERT_FALSE(dir.empty());
    CImageFileDevice device((dir + "/fat16.img").c_str());
    ASSERT_TRUE(device.IsOpen());
    int jobs = 0;
    // Runs the job on the calling thread before returning, so the counters can be read straight
    // after the build without waiting. The count of 1 below shows that the build is handed over as
    // a single job.
    const velta::JobRunner inPlace = [&jobs](const std::function<void()>& job) { ++jobs, job(); };
    CountingCallback progress;
    FileSystemTreeBuild built = BuildFileSystemTree(kFsFat16, &device, &progress, inPlace);
    ASSERT_TRUE(built.root);
    EXPECT_FALSE(built.cancelled);
    EXPECT_EQ(jobs, 1);
    EXPECT_GT(progress.steps, 0);
    EXPECT_TRUE(HasChildNamed(built.root.get(), "Docs"));

    CancellingCallback cancel;
    // An empty runner is allowed. The same volume built a tree above, so the missing root here
    // comes from the cancel and not from the image.
    FileSystemTreeBuild cancelled = BuildFileSystemTree(kFsFat16, &device, &cancel, {});
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.root);
}

TEST(FileSystemTreeBuild, ATypeWithoutABuilderOrTheWrongBuilderGivesNoTree) {
    const std::string dir = velta::test::FatFixtureDir("fat16");
    ASSERT_FALSE(dir.empty());
    CImageFileDevice device((dir + "/fat16.img").c_str());
    // The explicit uint32_t gives the list a single element type, which a braced range needs.
    for (uint32_t type : {uint32_t{kFsRaw}, uint32_t{kFsUnknown}, uint32_t{42}}) {
        FileSystemTreeBuild none = BuildFileSystemTree(type, &device, nullptr, {});
        EXPECT_FALSE(none.root) << type;
        EXPECT_FALSE(none.cancelled) << type;
        EXPECT_TRUE(none.failure.empty()) << type;
    }
    FileSystemTreeBuild ntfs = BuildFileSystemTree(kFsNtfs, &device, nullptr, {});
    EXPECT_FALSE(ntfs.root);
    EXPECT_FALSE(ntfs.failure.empty()) << "the NTFS builder says why a FAT volume is no NTFS volume";
    FileSystemTreeBuild ext2 = BuildFileSystemTree(kFsExt2, &device, nullptr, {});
    EXPECT_FALSE(ext2.root);
    EXPECT_FALSE(ext2.failure.empty());
    // A null device must end in no tree, even for a type that has a builder.
    EXPECT_FALSE(BuildFileSystemTree(kFsFat16, nullptr, nullptr, {}).root);
}

TEST(FileSystemTreeBuild, ExFatNtfsAndExt2VolumesGetTheirTrees) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkntfs", "ntfscp", "mkfs.exfat"}));
    const std::string dir = velta::test::ScratchDir("FileSystemTreeBuildOthers");
    const std::string exfat = dir + "/exfat.img";
    ASSERT_TRUE(velta::test::MakeExFatImage(exfat, 8 << 20, "4K", "EXVOL"));
    {
        // The inner scope destroys the writer before the image is opened as a device.
        velta::test::ExFatImageWriter writer(exfat);
        ASSERT_TRUE(writer.ok());
        writer.AddFile(writer.RootCluster(), "kept.txt", "kept\n", true);
        // At 4K per cluster, 5000 bytes need two clusters, so the deleted file is longer than one.
        // It must still appear among the root's children below.
        writer.Delete(writer.AddFile(writer.RootCluster(), "gone.txt", std::string(5000, 'g'), true));
    }
    CImageFileDevice exfatDevice(exfat.c_str());
    FileSystemTreeBuild ex = BuildFileSystemTree(kFsExFat, &exfatDevice, nullptr, {});
    ASSERT_TRUE(ex.root) << ex.failure;
    // The FAT opener serves exFAT too, so the root's own type is what tells the two apart.
    EXPECT_EQ(ex.root->GetFileSystemType(), uint32_t{kFsExFat});
    EXPECT_TRUE(HasChildNamed(ex.root.get(), "gone.txt"));

    const std::string ntfs = dir + "/ntfs.img";
    // The steps are joined with &&, so a failure in any of them shows in the one exit status
    // checked here.
    ASSERT_EQ(RunShell("truncate -s 16M '" + ntfs + "' && mkntfs -F -Q -q -L NTVOL '" + ntfs +
                       "' >/dev/null 2>&1 && printf 'hello\\n' > '" + dir + "/note.txt' && ntfscp -q '" + ntfs +
                       "' '" + dir + "/note.txt' /note.txt"),
              0);
    CImageFileDevice ntfsDevice(ntfs.c_str());
    FileSystemTreeBuild nt = BuildFileSystemTree(kFsNtfs, &ntfsDevice, nullptr, {});
    ASSERT_TRUE(nt.root) << nt.failure;
    EXPECT_TRUE(HasChildNamed(nt.root.get(), "note.txt"));

    std::string why;
    const std::string ext2 = velta::test::CachedFixture("make-ext2-image.sh", "ext2 1024 128", "ext2-1024-128.img", why);
    ASSERT_FALSE(ext2.empty()) << why;
    CImageFileDevice ext2Device(ext2.c_str());
    FileSystemTreeBuild e2 = BuildFileSystemTree(kFsExt2, &ext2Device, nullptr, {});
    ASSERT_TRUE(e2.root) << e2.failure;
    EXPECT_NE(e2.root->GetFirstChild(), nullptr);
}

}  // namespace
