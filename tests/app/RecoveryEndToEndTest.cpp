// End to end: an 8 MiB FAT image made by mkfs.fat and mcopy, its tree built behind the directory-build progress,
// every file ticked and copied by the recovery progress into a temporary folder, then the save result and its link;
// and a recovery into a target that fills up, whose save result is not the success page.
#include <QApplication>
#include <QLabel>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "ProgressTestSupport.h"
#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "app/dialogs/CRecoveringDlg.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFileNode.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/UiThread.h"
#include "engine/volume/FileSystemOpeners.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FullTargetVolume.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace velta::ui;
using velta::test::RunShell;

namespace {

// sha256sum prints 64 hex digits, then the file name. Taking the first 64 characters lets files
// with different paths be compared. The path goes into single quotes, so it must not contain one.
std::string Sha256(const std::string& path) {
    std::string out;
    EXPECT_EQ(RunShell("sha256sum '" + path + "'", &out), 0);
    return out.substr(0, 64);
}

TEST(RecoveryEndToEnd, AFatImageComesBackByteExactThroughTheDialogs) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy", "sha256sum"}));
    const std::string dir = velta::test::ScratchDir("e2e");
    // 300000 random bytes need more than one cluster, and the short text less than one, so both
    // kinds of file are covered. The commands are joined by &&, so a failure of any step gives a
    // non-zero status. 8192 blocks of 1024 bytes make the 8 MiB.
    ASSERT_EQ(RunShell("cd '" + dir + "' && head -c 300000 /dev/urandom > a.bin && printf 'plain text\\n' > b.txt && "
                       "mkfs.fat -C img.fat 8192 >/dev/null && mcopy -i img.fat a.bin b.txt ::/"),
              0);
    CImageFileDevice device((dir + "/img.fat").c_str());
    ASSERT_TRUE(device.Open());

    // The tree, built on a worker behind the build progress.
    uint8_t boot[512] = {};
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    const uint32_t type = CFATDBR(boot).GetType();
    ASSERT_NE(type, CFATDBR::kTypeUnknown);
    FileTreeHandle<> built;
    {
        // The block ends the build before the recovery starts. Its locals go in reverse order: the
        // window lock first, then the callback, then the dialog the callback points to.
        CBuildDirectoryDlg progress;
        CDIRBuildCallback callback(&progress);
        MainWindowLock locked;
        ASSERT_TRUE(progress.Create());
        // The worker writes built through a reference, so nothing may read it until WaitForWorker
        // has returned.
        WaitForWorker([&] { built = QuickBuildFATTree(0, FATEvidenceForVolumeType(type), &device, &callback, true); });
        EXPECT_EQ(progress.Poll(), 0);
        // A step text that isn't empty shows that the build's reports passed through the callback
        // to the dialog.
        EXPECT_FALSE(progress.StepText().empty());
        progress.EndDialog(0);
    }
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(built->IsFileSystemNode());
    // Taken before release() below empties built. The pointer stays good because the node lives on
    // in root's tree.
    auto* partition = static_cast<CFileSystemNode*>(built.get());
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    root->AddChild(built.release());
    // The ticks have to be set before the totals are recomputed, since the dialog takes its count
    // of files to recover from the statistics: two here.
    partition->ToggleCheck(partition, false);
    root->RecomputeStatistics();

    const std::string out = dir + "/out";
    fs::create_directories(out);
    CRecoveringDlg recovering(root.get(), &device, out);
    EXPECT_EQ(recovering.DoModal(), IDOK);
    EXPECT_EQ(recovering.FilesToRecover(), 2);
    EXPECT_EQ(recovering.FilesRecovered(), 2);
    EXPECT_EQ(recovering.GetItemText(velta::res::recovering::kRecovered), "");  // the window is gone after DoModal
    ASSERT_EQ(recovering.OutputFolders().size(), 1u);
    const std::string dated = recovering.OutputFolders()[0];
    // The year has four digits and the other five numbers one or two, so the name may come without
    // leading zeros.
    EXPECT_TRUE(std::regex_match(fs::path(dated).filename().string(),
                                 std::regex(R"(Recovered data \d{4}-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2})")))
        << dated;
    EXPECT_EQ(fs::path(dated).parent_path(), fs::path(out));
    // Counts directories directly under the target: one recovery of one partition may leave a
    // single dated folder and no others.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(out)) entries += e.is_directory() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    for (const char* name : {"a.bin", "b.txt"}) {
        std::string found;
        for (const auto& e : fs::recursive_directory_iterator(dated)) {
            // FAT keeps short names in upper case, so a.bin may come back as A.BIN and is compared
            // in lower case. The cast to unsigned char is needed because tolower is undefined for
            // negative values.
            std::string lower = e.path().filename().string();
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == name) found = e.path().string();
        }
        ASSERT_FALSE(found.empty()) << name;
        EXPECT_EQ(Sha256(found), Sha256(dir + "/" + name)) << name;
    }

    // The result the file page then shows, and the link handing exactly that folder to the desktop.
    velta::test::ShellScope shell;
    CNewFileSaveDlg result;
    result.Open();
    result.m_outputFolders = recovering.OutputFolders();
    result.m_outputFolderCount = static_cast<int>(result.m_outputFolders.size());
    result.SetSavePath(out);
    result.SetResult(recovering.FilesRecovered(), recovering.FilesToRecover());
    // Follows SetResult, because the layout depends on whether there is a failure text to make
    // room for.
    result.LayoutControls();
    result.ShowCentred(nullptr);
    EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kSentence), "All files are recovered successfully.");
    EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kCount), "total recovered files:2");
    result.Link().OnClicked();
    ASSERT_EQ(shell.shell->shown.size(), 1u);
    EXPECT_EQ(shell.shell->shown[0], std::vector<std::string>{dated});
    result.SendCommand(CNewFileSaveDlg::kClose);
    EXPECT_FALSE(MainWindowLock::IsLocked());
}

// The ten deleted files of the fill-target source through the recovery progress into a target with room for nine:
// the cut one is set aside and named, and the save result shows the warning, how many failed and why in words.
TEST(RecoveryEndToEnd, ATargetThatFillsUpEndsOnTheWarningWithTheReason) {
    const std::string dir = velta::test::ScratchDir("e2e-full");
    velta::test::FullTargetVolume target(dir);
    ASSERT_FALSE(target.fixture.empty()) << target.why;
    // A missing fixture fails the test, but a machine where the small target can't be mounted
    // skips it, with the reason in why.
    if (target.mountPoint.empty()) GTEST_SKIP() << target.why;
    CImageFileDevice device(target.Source().c_str());
    ASSERT_TRUE(device.Open());
    const FileSystemOpener& opener = FileSystemOpenerOf(FileSystemFamily::kFat);
    QuickTreeBuild build = opener.buildQuickTree(opener.treeType(&device), &device, nullptr, {});
    ASSERT_NE(build.root, nullptr) << build.failure;
    ASSERT_TRUE(build.root->IsFileSystemNode());
    auto* partition = static_cast<CFileSystemNode*>(build.root.get());
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    root->AddChild(build.root.release());
    // Same order as in the test above: keep the partition pointer, hand the node to root, tick,
    // then recompute.
    partition->ToggleCheck(partition, false);
    root->RecomputeStatistics();

    const std::string out = target.mountPoint + "/out";
    CRecoveringDlg recovering(root.get(), &device, out);
    // A full target doesn't change the return value. The lost file shows in Failures() and in the
    // gap between 9 recovered and 10 to recover.
    EXPECT_EQ(recovering.DoModal(), IDOK);
    EXPECT_EQ(recovering.FilesToRecover(), 10);
    ASSERT_EQ(recovering.OutputFolders().size(), 1u);
    const velta::test::FilledTargetListing left =
        velta::test::ExpectOnlyWholeFilesUnderTheirNames(recovering.OutputFolders()[0], target.shaOf);
    // The number reported has to equal the whole files found on disk, so a cut file must not be
    // counted as recovered.
    EXPECT_EQ(left.whole, recovering.FilesRecovered());
    ASSERT_EQ(recovering.Failures().size(), 1u) << "room for nine";
    EXPECT_EQ(recovering.FilesRecovered(), 9);
    std::set<std::string> keptAs;
    for (const RecoveryFailure& f : recovering.Failures()) {
        EXPECT_EQ(f.systemError, ENOSPC) << f.name;
        EXPECT_TRUE(f.cut) << f.name;
        // The cut file never keeps its own name: a file a.bin would be left as a.bin.incomplete,
        // so nobody takes it for a whole one.
        EXPECT_EQ(f.keptAs, f.name + ".incomplete");
        keptAs.insert(f.keptAs);
    }
    // Compares the names the dialog reported with the leftovers on disk, so a cut file that nobody
    // mentioned would show up here.
    EXPECT_EQ(keptAs, left.incomplete);

    CNewFileSaveDlg result;
    result.Open();
    result.m_outputFolders = recovering.OutputFolders();
    result.SetSavePath(out);
    // Passing the failures is what turns the picture into the warning and fills the failure text.
    // The two counts alone would give the success picture.
    result.SetResult(recovering.FilesRecovered(), recovering.FilesToRecover(), recovering.Failures());
    result.LayoutControls();
    result.ShowCentred(nullptr);
    EXPECT_EQ(result.PictureId(), kSaveResultWarningBitmap) << "not the success tick";
    EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kSentence), "Some files are recovered successfully.");
    EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kCount),
              "total recovered files:" + std::to_string(recovering.FilesRecovered()));
    const std::string failed = result.GetItemText(CNewFileSaveDlg::kFailures);
    // keptAs has exactly one name, as one failure was asserted above, so begin() may be
    // dereferenced. The words in brackets are the system's text for ENOSPC.
    EXPECT_EQ(failed, "Files that failed: 1 (No space left on device).\nKept in part as: " + *keptAs.begin());
    EXPECT_TRUE(result.Item(CNewFileSaveDlg::kFailures)->isVisible());
    const QRect link = result.Item(CNewFileSaveDlg::kLink)->geometry();
    // The failure text takes its room from the link, so the two must not overlap, and the text
    // must also end inside the dialog.
    EXPECT_FALSE(link.intersects(result.Item(CNewFileSaveDlg::kFailures)->geometry()));
    EXPECT_TRUE(result.rect().contains(result.Item(CNewFileSaveDlg::kFailures)->geometry()));
    result.SendCommand(CNewFileSaveDlg::kClose);
    EXPECT_FALSE(MainWindowLock::IsLocked());
}

}  // namespace
