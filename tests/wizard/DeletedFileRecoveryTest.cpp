// Deleted File Recovery end to end in the main frame on the offscreen platform, over partitioned images presented
// as disks: the mode, the volume, the scan, the deleted files alone on the file page, Select All, Recover into a
// folder the chooser answers, the recovered bytes, the log lines and the result; and the ways it refuses or stops.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <map>
#include <regex>
#include <sys/stat.h>

#include "WizardTestSupport.h"
#include "support/FullTargetVolume.h"
#include "app/UiHelpers.h"
#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "engine/model/CFileNode.h"
#include "platform/Log.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

// Answers the folder question from a script: a test sets folder before the click that asks, and
// reads titles afterwards to see how often the question came and in what words.
class ScriptedChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(QWidget*, const std::string& title, const std::string&) override {
        titles.push_back(title);
        return folder;
    }
    std::string folder;
    std::vector<std::string> titles;
};

// The log's entries without their time stamps, "\r\n" kept.
std::vector<std::string> LogBodies(const std::string& path) {
    const std::string log = ReadFileBytes(path);
    std::vector<std::string> lines;
    // The pattern ends in " I ", so a line whose stamp is followed by another letter is not taken
    // as an entry and is passed over as plain text.
    const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} I ");
    std::string current;
    size_t at = 0;
    while (at < log.size()) {
        std::smatch m;
        // A named copy, because the match results hold iterators into the string they were found
        // in. Positions in m count from at, not from the start of the log.
        const std::string rest = log.substr(at);
        // regex_search also finds a stamp further on, so a match counts as an entry here just when
        // it starts at position 0 of the rest.
        if (std::regex_search(rest, m, stamp) && m.position(0) == 0) {
            at += static_cast<size_t>(m.length(0));
            // A body may open with its own "\r\n". Looking for the closing newline from at would
            // then find that one and give an almost empty entry, so the search starts two
            // characters later. "\r\nPerforming Deleted File Recovery..." thus stays one entry.
            const size_t end = log.find('\n', log.compare(at, 2, "\r\n") == 0 ? at + 2 : at);
            lines.push_back(log.substr(at, end - at));
            at = end + 1;
        } else {
            at = log.find('\n', at) + 1;
            // Without a further newline find gives npos, and npos + 1 wraps to 0. That marks the
            // end of the log; going on would start again at its beginning.
            if (at == 0) break;
        }
    }
    return lines;
}

// The position of each wanted line in the log, in order; -1 for a line not found after the one before.
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted, std::string& missing) {
    // One pass without going back: a wanted line has to equal a whole entry at or after from, and
    // other entries may stand between. Wanted A, C is found in a log of A, B, C; wanted C, A fails
    // with missing set to A.
    size_t from = 0;
    for (const std::string& w : wanted) {
        size_t i = from;
        while (i < log.size() && log[i] != w) ++i;
        if (i == log.size()) {
            missing = w;
            return false;
        }
        // Past the match, so that a line wanted twice needs two entries in the log.
        from = i + 1;
    }
    return true;
}

// Drives the wizard as a user would and reads back what the pages, the log and the disk show.
// Start comes before the other helpers, since it sets up the frame, the log, the chooser and the
// manifest they use; a test that starts the frame itself must also install a chooser before
// RecoverInto.
class DeletedFiles : public WizardFrameTest {
protected:
    // kind: fat32, nodeleted or ntfs. False (with the test skipped) when the fixture cannot be made here.
    bool Start(const std::string& kind) {
        std::string why;
        fixture = CachedFixture("make-deleted-files-disks.sh", kind, "deleted-files-" + kind, why);
        if (fixture.empty()) {
            // A reason that names FUSE is a limit of the machine and not a failure. It is kept in
            // skipped for the caller, because GTEST_SKIP returns without a value and cannot stand
            // in a function that returns bool.
            if (why.find("FUSE") != std::string::npos) {
                skipped = why;
                return false;
            }
            ADD_FAILURE() << why;
            return false;
        }
        StartFrame(fixture + "/" + kind + ".img");
        // A fatal assertion in a called function leaves that function alone, so the failure state
        // is asked for before going on with a frame that may not be there.
        if (HasFailure()) return false;
        logPath = folder + "/ZarnLog.log";
        // Opened before the first click, so that the entries of the whole recovery land in the
        // file LogBodies reads later.
        InitLog(logPath.c_str(), 2, 0);
        chooser = std::make_shared<ScriptedChooser>();
        // Ownership is shared: the interface asks this object while the test keeps its own pointer
        // to change the answer and read the titles.
        velta::ui::SetFileChooser(chooser);
        manifest = ReadManifest(fixture + "/" + kind + ".manifest");
        return true;
    }
    // Runs also after a failed assertion in the test body, so the log and the chooser, which are
    // set through free functions and not owned by the frame, do not carry over into the next test.
    void TearDown() override {
        CloseLog();
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    QWidget* ModeItem(int id) { return Find<QWidget>(&Sheet().ModePage(), id); }
    CDeviceSelectView& Volumes() { return Sheet().DeletePage().DeviceView(); }
    // Deleted File Recovery, the first volume, Next.
    void ChooseFirstVolume() {
        // The mode has to be chosen first: the volume list is empty until then.
        Click(ModeItem(1000));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
        ASSERT_GE(Volumes().GetRowCount(), 1);
        Volumes().SelectRow(0);
    }
    void ScanFirstVolume() {
        ChooseFirstVolume();
        // The tests look at the page and the messages straight after this call, so the click has
        // to return with the search and the building of the tree over.
        Click(SheetItem(CWizardSheet::kNext));
    }
    FileStatistics PageTotals() {
        // Starts zeroed, so without a tree the totals read as no files and no bytes.
        FileStatistics s{};
        CFileSystemNode* root = Sheet().FilePage().Root();
        if (root != nullptr) {
            // Recomputed on each call, before the figures are read, because ticks made since the
            // last call change the checked counts.
            root->RecomputeStatistics();
            root->GetStatistics(&s);
        }
        return s;
    }
    // A folder of the file system that holds the images: an image's deleted data lies inside the image file, so no
    // same-drive question comes.
    std::string TargetFolder() { return ScratchDir("out"); }
    // The tick of the tree's top folder, "Deleted Files", takes every file below it.
    void TickEverything() {
        CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
        // This toggles and does not set: it ticks the files when the folder is unticked, as in a
        // fresh tree or after Deselect All. A second call in a row would take the ticks away
        // again.
        tree->ToggleItemCheck(tree->Model().index(0, 0));
    }
    void RecoverInto(const std::string& target) {
        // Set before the click on Next, which on the file page starts the recovery and asks for
        // the folder while it is being handled.
        chooser->folder = target;
        TickEverything();
        // Makes sure of the ticks first, so that a recovery that writes too little cannot be put
        // down to files left unticked.
        ASSERT_EQ(PageTotals().checkedFiles, PageTotals().files);
        Click(SheetItem(CWizardSheet::kNext));
    }
    // sha256 -> size of every file below folder.
    static std::multimap<std::string, uint64_t> Contents(const std::string& folder) {
        // A multimap, so that two files with the same content count as two. Names and folders are
        // left out of the comparison; content and size decide.
        std::multimap<std::string, uint64_t> out;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_regular_file()) out.emplace(Sha256File(e.path().string()), e.file_size());
        }
        return out;
    }
    std::multimap<std::string, uint64_t> Expected() const {
        std::multimap<std::string, uint64_t> out;
        // at() throws on a row with too few columns and stoull on a size that is no number, so a
        // damaged manifest fails the test and does not quietly shorten the expected list.
        for (const auto& row : manifest) out.emplace(row.at(2), std::stoull(row.at(1)));
        return out;
    }
    void ExpectWholeRecovery(const std::string& volumeLine) {
        // The whole course for one volume, shared by the file systems under test; the log line
        // that names the volume is the part that differs between them.
        ScanFirstVolume();
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
        // The same control that started the scan: on the file page it carries another caption and
        // starts the recovery.
        auto* next = qobject_cast<QAbstractButton*>(SheetItem(CWizardSheet::kNext));
        EXPECT_EQ(next->text().toStdString(), "Recover");
        EXPECT_TRUE(SheetItem(CWizardSheet::kDeepScan)->isVisible());
        EXPECT_FALSE(SheetItem(CWizardSheet::kSaveSession)->isVisible());
        EXPECT_EQ(PageTotals().files, 2u) << "exactly the two deleted files, the live photo left out";
        // The expected text goes through the same size formatter as the page, so this checks which
        // figures are shown and not how a size is written.
        EXPECT_EQ(Sheet().FilePage().TotalText(), "Total " + FormatByteSize(static_cast<int64_t>(PageTotals().totalSize)) + " in 2 files");

        const std::string target = TargetFolder();
        RecoverInto(target);
        // The list has one element, so the chooser was asked exactly once; the title is compared
        // to the letter, spacing included.
        EXPECT_EQ(chooser->titles, std::vector<std::string>{"Don't save the recoverd data to the  drive where you lost your data."});
        std::vector<std::string> folders;
        // Looks at the top level alone: what the recovery wrote has to lie in a single folder
        // there.
        for (const auto& e : fs::directory_iterator(target)) folders.push_back(e.path().string());
        ASSERT_EQ(folders.size(), 1u) << "one dated folder";
        // regex_match covers the whole name. The parts after the year may have one digit or two,
        // so zero padding is not demanded.
        EXPECT_TRUE(std::regex_match(fs::path(folders[0]).filename().string(),
                                     std::regex(R"(Recovered data \d{4}-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2})")));
        EXPECT_EQ(Contents(folders[0]), Expected()) << "every deleted file byte for byte";

        CFileSelectController* files = CFileSelectController::GetInstance();
        // Both file counts are checked: equal figures of 2 say that nothing was left out between
        // the request and the result.
        EXPECT_EQ(files->GetToRecoverCount(), 2);
        EXPECT_EQ(files->GetRecoveredCount(), 2);
        EXPECT_EQ(files->GetOutputFolderCount(), 1);
        CNewFileSaveDlg& result = Sheet().FilePage().SaveDialog();
        EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kSentence), "All files are recovered successfully.");
        EXPECT_EQ(result.GetItemText(CNewFileSaveDlg::kCount), "total recovered files:2");
        EXPECT_EQ(shell->shown, std::vector<std::string>{folders[0]}) << "the output folder is opened";
        // The same-drive question is looked up by its id, so the check keeps comparing with the
        // text in the resources if the wording changes.
        EXPECT_EQ(std::find(messages.begin(), messages.end(), velta::ui::LoadStr(147)), messages.end())
            << "the file system that holds the image is not the source";

        std::string missing;
        // The first wanted entry begins with its own "\r\n", which LogBodies keeps. The last one
        // names the folder that was chosen, not the dated folder made below it.
        EXPECT_TRUE(InOrder(LogBodies(logPath),
                            {"\r\nPerforming Deleted File Recovery...", volumeLine, "Completely search the selected device.",
                             "Displaying directory tree.", "Restoring files...", "2 File are to be recovered, recovered 2",
                             "Files are saved in " + target},
                            missing))
            << "missing or out of order: " << missing;
        // Here folder is the test's working directory, which also holds the log, and not the
        // recovery target. Files left there by the scan would show up in this walk.
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            EXPECT_NE(e.path().extension(), ".rdf") << "the deleted-file mode writes no scan state";
        }
        // Closed last, because the checks above read the sentence and the count from this dialog.
        result.SendCommand(CNewFileSaveDlg::kClose);
    }

    std::string fixture;
    std::string logPath;
    // Why the fixture cannot be made on this machine; stays empty when Start succeeds or has
    // reported a failure.
    std::string skipped;
    std::shared_ptr<ScriptedChooser> chooser;
    // The manifest's rows for the chosen kind; column 1 is read as the size in bytes and column 2
    // as the SHA-256.
    std::vector<std::vector<std::string>> manifest;
};

TEST_F(DeletedFiles, Fat32VolumeComesBackByteExact) {
    // Unlike the NTFS test there is no way to skip here: a false from Start fails the test,
    // whatever the reason.
    ASSERT_TRUE(Start("fat32"));
    EXPECT_EQ(Volumes().GetRowCount(), 0) << "nothing listed before the mode is chosen";
    ExpectWholeRecovery("Quick searching partition device - C:TESTVOL(FAT32)");
}

TEST_F(DeletedFiles, NtfsVolumeComesBackByteExact) {
    // False has two meanings. With a reason in skipped the test is skipped; without one Start has
    // already added the failure, and returning is enough.
    if (!Start("ntfs")) {
        if (!skipped.empty()) GTEST_SKIP() << "the NTFS fixture deletes through ntfs-3g: " << skipped;
        return;
    }
    ExpectWholeRecovery("Quick searching partition device - C:TESTNTFS(NTFS)");
}

TEST_F(DeletedFiles, AVolumeWithNothingDeletedSendsTheUserToTheDeepScan) {
    ASSERT_TRUE(Start("nodeleted"));
    ScanFirstVolume();
    // An empty result does not open the file page. The user is left on the volume list, where
    // another volume can be chosen.
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "No files found, please go to Deep Scan Recovery mode!");
    EXPECT_EQ(Volumes().GetRowCount(), 1) << "the list stays";
}

TEST_F(DeletedFiles, ACancelConfirmedDuringTheBuildLogsUserAbortAndStays) {
    ASSERT_TRUE(Start("fat32"));
    ChooseFirstVolume();
    // Set just when the timer found the dialog visible. The assertion after the click thereby
    // tells a cancel that was not sent from one that was sent and ignored.
    bool cancelled = false;
    // Runs inside the build's wait at the latest when the progress asks the last time whether to stop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* build = qobject_cast<CBuildDirectoryDlg*>(w); build != nullptr && build->isVisible()) {
                // The command raises the question "Abort Building?", and the answer, left as the
                // test base sets it, confirms it.
                build->SendCommand(velta::ui::IDCANCEL);
                cancelled = true;
            }
        }
    });
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_TRUE(cancelled) << "the build's progress was up";
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    // Compared as a whole list: an aborted build must not go on to the "No files found" message as
    // if the search had ended with nothing.
    EXPECT_EQ(messages, std::vector<std::string>{"Abort Building?"}) << "no other message";
    std::string missing;
    EXPECT_TRUE(InOrder(LogBodies(logPath), {"Quick searching partition device - C:TESTVOL(FAT32)", "User abort."}, missing))
        << missing;
    // An abort has to release the main window as a finished build does, or the wizard would stay
    // unusable.
    EXPECT_FALSE(velta::ui::MainWindowLock::IsLocked());
}

TEST_F(DeletedFiles, AFolderBesideTheImageIsNoSameDriveQuestion) {
    ASSERT_TRUE(Start("fat32"));
    ScanFirstVolume();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    // On the file system of the image the volume is read from, yet writing there cannot reach the image's deleted
    // data. An answer of No would stop the recovery, so a question would show as nothing written.
    const std::string beside = ScratchDir("beside-image");
    ASSERT_EQ(fs::status(beside).type(), fs::file_type::directory);
    struct stat image {}, target {};
    // st_dev names the device a file lies on. Equal values prove that image and folder share a
    // file system; without that the absence of the question would show nothing.
    ASSERT_EQ(::stat((fixture + "/fat32.img").c_str(), &image), 0);
    ASSERT_EQ(::stat(beside.c_str(), &target), 0);
    ASSERT_EQ(image.st_dev, target.st_dev) << "the folder shares the image's file system";
    answer = velta::ui::IDCANCEL;
    RecoverInto(beside);
    EXPECT_EQ(std::find(messages.begin(), messages.end(), velta::ui::LoadStr(147)), messages.end());
    EXPECT_FALSE(fs::is_empty(beside)) << "the files were recovered";
    EXPECT_EQ(CFileSelectController::GetInstance()->GetOutputFolderCount(), 1);
    Sheet().FilePage().SaveDialog().SendCommand(CNewFileSaveDlg::kClose);
}

TEST_F(DeletedFiles, NothingTickedOrNoFolderChosenRecoversNothing) {
    ASSERT_TRUE(Start("fat32"));
    ScanFirstVolume();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), "No file selected") << "a fresh tree";
    // With no file ticked the click stops at this message, before a folder is asked for.
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Please select files to save.");
    // Select All ticks the files the list shows: those of the folder chosen in the tree.
    CFileListCtrl& list = Sheet().FilePage().FileList();
    // Counted before the clicks and used as the expected number of ticks; it may be less than the
    // total, since the list shows one folder and not the whole tree.
    const auto shown = static_cast<uint32_t>(list.ShownNodes().size());
    ASSERT_GE(shown, 1u);
    Click(Find<QWidget>(&Sheet().FilePage(), CFileSelectPage::kSelectAll));
    EXPECT_EQ(PageTotals().checkedFiles, shown);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), "Selected " + FormatByteSize(static_cast<int64_t>(PageTotals().checkedSize)) +
                                                      " in " + std::to_string(shown) + " files");
    Click(Find<QWidget>(&Sheet().FilePage(), CFileSelectPage::kDeselectAll));
    EXPECT_EQ(PageTotals().checkedFiles, 0u);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), "Selected " + FormatByteSize(0) + " in 0 files")
        << "a recount names the ticked files, also when there are none";
    // From here on the files are ticked, so it is the folder answer that stops the recovery.
    chooser->folder = "";
    TickEverything();
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Please select path to save files");
    // The ticks from above still stand. Calling TickEverything again would remove them and bring
    // back the message about selecting files.
    chooser->folder = "relative/folder";
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Invalid path name!");
    // Back asks, and No stays; Yes returns to the volume list.
    answer = velta::ui::IDCANCEL;
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(messages.back(), "Are you sure to quit searching?");
    // The answer No has to leave the page and its tree alone; the next click with Yes shows that
    // the same button does work.
    EXPECT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    EXPECT_EQ(Sheet().FilePage().Root(), nullptr) << "the file page let its tree go";
}

}  // namespace

namespace {

// The fill-target's ten deleted files of 102,410 bytes and an Ext2 target with 1,010 KiB free: their bytes fit,
// the 1 KiB blocks they take do not, so Recover says so before anything is written.
TEST_F(DeletedFiles, ATargetWithRoomForTheBytesButNotTheBlocksIsRefusedBeforeWriting) {
    // The files hold 10 x 102,410 = 1,024,100 bytes, less than the 1,034,240 bytes in 1,010 KiB.
    // In blocks of 1 KiB one file needs 101, as 100 hold 102,400 bytes, which makes 1,010 for ten.
    // Ext2 reaches blocks past a file's twelfth through an indirect block, one more per file here,
    // so 1,020 would be taken.
    FullTargetVolume target(ScratchDir("full-target"));
    // Without the fixture the test fails; with a fixture that could not be mounted it is skipped.
    ASSERT_FALSE(target.fixture.empty()) << target.why;
    if (target.mountPoint.empty()) GTEST_SKIP() << target.why;
    // Starts the frame directly and not through Start, as the disk comes from the target helper;
    // the chooser is therefore installed here, and no log or manifest is at hand.
    StartFrame(target.Source());
    ASSERT_FALSE(HasFailure());
    chooser = std::make_shared<ScriptedChooser>();
    velta::ui::SetFileChooser(chooser);
    ScanFirstVolume();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(PageTotals().files, 10u);
    // Emptied so that the comparison below covers just what the recovery says.
    messages.clear();
    RecoverInto(target.mountPoint);
    EXPECT_EQ(messages, std::vector<std::string>{"There is not enough free space, please select another drive."});
    EXPECT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    for (const auto& e : fs::directory_iterator(target.mountPoint)) {
        // rfind from position 0 tests for a prefix and gives 0 when the name starts with it. The
        // check goes by name because the volume may hold files of its own.
        EXPECT_NE(e.path().filename().string().rfind("Recovered data", 0), 0u) << "nothing is written";
    }
}

TEST_F(DeletedFiles, HomeFromTheFilePageDropsTheTreeAndHandsTheCategoriesBack) {
    ASSERT_TRUE(Start("fat32"));
    ScanFirstVolume();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    CFileSelectPage& page = Sheet().FilePage();
    // Relies on the box ids being consecutive from kBoxAllFile to kBoxVideoOther; an id outside
    // that range would go unchecked.
    for (int id = kBoxAllFile; id <= kBoxVideoOther; ++id) EXPECT_TRUE(page.Box(id).isChecked()) << id;
    Click(&page.Box(kBoxAudio));  // Audio alone is left of the categories
    EXPECT_FALSE(page.Box(kBoxAudio).isChecked());
    // One category unticked is enough to untick the box for all files, which stays enabled so that
    // it can be ticked again.
    EXPECT_FALSE(page.Box(kBoxAllFile).isChecked());
    EXPECT_TRUE(page.Box(kBoxAllFile).isEnabled());
    EXPECT_EQ(PageTotals().files, 2u) << "the filter keeps the note and the picture in the tree's totals";
    Click(SheetItem(CWizardSheet::kHome));
    EXPECT_EQ(messages.back(), "Are you sure to go back to the home page?");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    EXPECT_EQ(page.Root(), nullptr);
    // The choice made on the file page has to outlive its tree. Sheet and mode page are both
    // asked, so a hand-over that stops halfway shows.
    EXPECT_EQ(Sheet().GetCategorySwitches(), (CategorySwitches{0, 0, 1, 1}));
    EXPECT_EQ(Sheet().ModePage().Switches(), (CategorySwitches{0, 0, 1, 1}));
    EXPECT_TRUE(Find<QWidget>(&Sheet().ModePage(), kTileAudioUnticked)->isVisible());
}

}  // namespace

namespace {

// An image of the volume made by the probe's image writer, named as the image wizard names its images.
TEST_F(DeletedFiles, AnImageEntryIsReadWithTheFileSystemItsCaptionNames) {
    ASSERT_TRUE(Start("fat32"));
    const std::string edi = ScratchDir("image") + "/backup.edi";
    std::string out;
    // Copies 131,072 sectors from sector 2048 on, the volume without the rest of the disk: 64 MiB
    // at 512 bytes a sector. The paths are quoted for the shell, and error output joins out so
    // that a failure shows it.
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-create '" + fixture + "/fat32.img' '" + edi +
                           "' --first 2048 --count 131072 2>&1",
                       &out),
              0)
        << out;
    Click(ModeItem(1000));
    auto* controller = CDeleteRecoveryPartitionDeviceSelectController::GetInstance();
    const std::string caption = "backup (F:\\ FAT32)";
    ASSERT_NE(controller->OpenImageFileDevice(131072, caption, edi), nullptr);
    ASSERT_NE(controller->OpenImageFileDevice(131072, caption, edi), nullptr) << "the same image twice is allowed";
    // No file has this name, so opening gives nullptr and must add no row.
    EXPECT_EQ(controller->OpenImageFileDevice(10, "missing (G:\\ NTFS)", edi + ".none"), nullptr);
    // One volume of the disk and the image listed twice; the entry that did not open is absent.
    ASSERT_EQ(Volumes().GetRowCount(), 3);
    EXPECT_EQ(Volumes().Row(1).cells[0].text, "Image File, " + caption);
    EXPECT_EQ(Volumes().Row(1).cells[1].text, FormatSectorSize(131072));
    // The second entry goes; the first stays, also after a refresh.
    Volumes().SelectRow(2);
    // RemoveImageEntry takes no argument and works on the controller's current device, so the
    // selected row has to be made current first.
    ASSERT_TRUE(controller->SelectCurrentDevice());
    EXPECT_TRUE(controller->IsImageSelected());
    controller->RemoveImageEntry();
    Click(Find<QWidget>(&Sheet().DeletePage(), 1007));  // Refresh
    ASSERT_EQ(Volumes().GetRowCount(), 2);
    Volumes().SelectRow(1);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(PageTotals().files, 2u) << "read as FAT32, as the caption says";
    std::string missing;
    // An image gets its own wording in the log, with caption and path in place of the drive letter
    // and label of a disk volume.
    EXPECT_TRUE(InOrder(LogBodies(logPath), {"Quick searching image file device - " + caption + " at " + edi,
                                              "Completely search the selected device."},
                        missing))
        << missing;
}

}  // namespace

namespace {

// Without any disk that opens (a user without disk rights), the images the user added stay listed and readable.
TEST_F(DeletedFiles, ImageEntriesStayListedWhenNoDiskOpens) {
    ASSERT_TRUE(Start("fat32"));
    const std::string edi = ScratchDir("image-only") + "/backup.edi";
    std::string out;
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-create '" + fixture + "/fat32.img' '" + edi +
                           "' --first 2048 --count 131072 2>&1",
                       &out),
              0)
        << out;
    Click(ModeItem(1000));
    const std::string caption = "backup (F:\\ FAT32)";
    ASSERT_NE(CDeleteRecoveryPartitionDeviceSelectController::GetInstance()->OpenImageFileDevice(131072, caption, edi),
              nullptr);
    // Both changes come before Refresh: the list of disks now names a file that does not exist,
    // and the backend is reset, so Refresh finds no disk to open.
    setenv("VELTA_DISK_IMAGES", (fixture + "/no-such-disk.img").c_str(), 1);
    velta::SetDiskBackend(nullptr);
    Click(Find<QWidget>(&Sheet().DeletePage(), 1007));  // Refresh
    ASSERT_EQ(Volumes().GetRowCount(), 1) << "no volume, the image entry alone";
    EXPECT_EQ(Volumes().Row(0).cells[0].text, "Image File, " + caption);
    Volumes().SelectRow(0);
    // The scan has to work from the image file alone, as no disk is left to read.
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(PageTotals().files, 2u);
}

}  // namespace
