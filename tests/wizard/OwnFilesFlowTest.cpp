// The program's own files while a deep scan and a recovery read the volume that holds the program folder: an
// ext2 volume made by mke2fs on a loop device, mounted by the kernel, read as the raw device it is. And a user's
// card with deleted files, mounted and holding HOME and TMPDIR: previews, thumbnails and a session leave it as it was.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "WizardTestSupport.h"
#include "app/CWemApp.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "support/LoopMount.h"
#include "support/MountedExt2Volume.h"
#include "support/ParamName.h"
#include "engine/model/IFileProperties.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "views/preview/CFilePreViewDlg.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/SessionCommands.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/WizardStrings.h"

using namespace velta::test;
namespace fs = std::filesystem;

namespace {

class ScriptedChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return Next(); }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return Next(); }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return Next(); }
    std::deque<std::string> answers;

private:
    std::string Next() {
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
};

// What a write on the volume would change: every entry with its size and times, and the free blocks and inodes.
std::string VolumeSnapshot(const std::string& mount) {
    RunShell("sync");
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(mount)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        entries[e.path().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_nsec);
    }
    struct statvfs vfs {};
    ::statvfs(mount.c_str(), &vfs);
    std::string out = "free blocks " + std::to_string(vfs.f_bfree) + ", free inodes " + std::to_string(vfs.f_ffree) + "\n";
    for (const auto& [path, facts] : entries) out += path + " " + facts + "\n";
    return out;
}

// Shows the folders of the tree one by one until the list holds name; false when none does.
bool ShowFileInList(CFileSelectPage& page, const std::string& name) {
    CFileTreeCtrl* tree = page.Browser().Tree();
    std::deque<QModelIndex> folders{tree->Model().index(0, 0)};
    while (!folders.empty()) {
        const QModelIndex at = folders.front();
        folders.pop_front();
        tree->Tree().setCurrentIndex(at);
        QApplication::processEvents();
        for (CFileNode* node : page.FileList().ShownNodes()) {
            if (node->GetProperties()->GetName() == name) return page.FileList().SelectFileNode(node);
        }
        if (tree->Model().canFetchMore(at)) tree->Model().fetchMore(at);
        for (int row = 0; row < tree->Model().rowCount(at); ++row) folders.push_back(tree->Model().index(row, 0, at));
    }
    return false;
}

// Where the program folder and the other candidate folders lie, and where the files are to land.
enum class Layout { kProgramFolderOnSource, kEveryFolderOnSource, kProgramFolderElsewhere };

// Previews the selected file and closes the preview once shown: the text its viewer showed.
std::string PreviewText(CFileSelectPage& page) {
    std::string shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<CFilePreViewDlg*>(w);
            if (preview == nullptr || !w->isVisible()) continue;
            shown = preview->TextView().toPlainText().toStdString();
            preview->SysCommand(0xF060);
        }
    });
    watch.start(20);
    page.SendCommand(CFileSelectPage::kPreview);
    watch.stop();
    return shown;
}

struct OwnFilesCase {
    const char* name;
    Layout layout;
};

template <class Case>
class OwnFilesTest : public WizardFrameTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        velta::ForgetOwnFilesForTests();
        CloseLog();
        CFileSelectController::GetInstance()->Reset();
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
        if (!home.empty()) setenv("HOME", home.c_str(), 1);
    }
    std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
};

using OwnFilesFlow = OwnFilesTest<OwnFilesCase>;

TEST_P(OwnFilesFlow, NothingOfTheProgramsOwnIsWrittenOnTheScannedVolume) {
    const std::string work = ScratchDir(std::string("own-files-") + GetParam().name);
    const std::string content = work + "/content";
    fs::create_directories(content);
    WriteFileBytes(content + "/note.txt", std::string(20000, 'n'));
    WriteFileBytes(content + "/photo.bin", std::string(70000, 'p'));
    MountedExt2Volume volume(work, content);
    if (!volume.why.empty()) GTEST_SKIP() << volume.why;
    StartFrame(volume.device);
    ASSERT_FALSE(HasFailure());
    auto chooser = std::make_shared<ScriptedChooser>();
    velta::ui::SetFileChooser(chooser);

    const Layout layout = GetParam().layout;
    const std::string program = layout == Layout::kProgramFolderElsewhere ? work + "/program" : volume.mountPoint + "/velta";
    fs::create_directories(program);
    // A check recorded now: no new-version check runs, and the record is not rewritten.
    const auto now = EncodeUpdateRecord(velta::ui::GetLocalTime());
    WriteFileBytes(program + "/" + kUpdateRecordName, std::string(now.begin(), now.end()));
    setenv("VELTA_PROGRAM_FOLDER", program.c_str(), 1);
    const std::string runtime = work + "/runtime";
    fs::create_directories(runtime);
    if (layout == Layout::kEveryFolderOnSource) {
        unsetenv("XDG_RUNTIME_DIR");
        fs::create_directories(volume.mountPoint + "/tmp");
        setenv("TMPDIR", (volume.mountPoint + "/tmp").c_str(), 1);
        fs::create_directories(volume.mountPoint + "/home");
        setenv("HOME", (volume.mountPoint + "/home").c_str(), 1);
    } else {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    const std::string before = VolumeSnapshot(volume.mountPoint);

    HoldOwnFilesUntilSource();
    LogInfo("a line of the start");
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    chooser->answers.push_back(volume.device);
    frame->View().OnCommand(32777);  // Ctrl+O: the device opened as a raw image
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    // A preview, read into memory: its viewer shows the text and nothing is written for it.
    ASSERT_TRUE(ShowFileInList(Sheet().FilePage(), "note.txt"));
    const std::string shown = PreviewText(Sheet().FilePage());
    EXPECT_EQ(shown.substr(0, 5), "nnnnn") << "the preview showed the file";
    // Save Session onto the scanned volume: the caution, answered No, writes nothing.
    const size_t toldBefore = messages.size();
    answer = velta::ui::IDCANCEL;
    chooser->answers.push_back(volume.mountPoint + "/session.rdf");
    SaveSession(Sheet());
    answer = velta::ui::IDOK;
    EXPECT_FALSE(fs::exists(volume.mountPoint + "/session.rdf"));
    if (layout == Layout::kEveryFolderOnSource) {
        // With no place for the program's files there is no session folder to start from: nothing is asked.
        EXPECT_EQ(messages.size(), toldBefore);
        chooser->answers.clear();
    } else {
        ASSERT_EQ(messages.size(), toldBefore + 1);
        EXPECT_EQ(messages.back(), velta::ui::LoadStr(kStrSaveOnSourceDriveCaution));
        messages.pop_back();
    }
    CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
    tree->ToggleItemCheck(tree->Model().index(0, 0));
    const std::string target = work + "/out";
    fs::create_directories(target);
    chooser->answers.push_back(target);
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(CFileSelectController::GetInstance()->GetOutputFolderCount(), 1);
    // The next job on the same device: placed the same way, not told again.
    DeviceListItem again{};
    again.kind = kDeviceEntryImage;
    std::snprintf(again.imagePath, sizeof again.imagePath, "%s", volume.device.c_str());
    velta::HoldOwnFilesForNewSource();
    PlaceOwnFilesForSource(again);
    velta::PlaceOwnFilesAtEnd();
    CloseLog();

    EXPECT_EQ(VolumeSnapshot(volume.mountPoint), before) << "the scanned volume was written to";
    size_t recovered = 0;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        if (e.path().filename() == "note.txt") {
            EXPECT_EQ(ReadFileBytes(e.path()), std::string(20000, 'n'));
            ++recovered;
        }
    }
    EXPECT_EQ(recovered, 1u) << "the recovery went on";

    const std::string elsewhere = runtime + "/velta-recovery";
    char told[2048];
    std::snprintf(told, sizeof told, velta::ui::LoadStr(kStrOwnFilesElsewhere).c_str(), elsewhere.c_str());
    const std::string nowhere = velta::ui::LoadStr(kStrOwnFilesNowhere);
    const auto count = [this](const std::string& text) { return std::count(messages.begin(), messages.end(), text); };
    switch (layout) {
    case Layout::kProgramFolderOnSource: {
        EXPECT_EQ(count(told), 1) << "told once, when the first job started";
        const std::string log = ReadFileBytes(elsewhere + "/ZarnLog.log");
        EXPECT_NE(log.find("a line of the start"), std::string::npos) << "the held lines come first";
        EXPECT_NE(log.find("The program folder " + program + " lies on the source: the program's own files are kept in " + elsewhere),
                  std::string::npos) << log;
        EXPECT_NE(log.find("Files are saved in " + target), std::string::npos) << "the recovery log";
        EXPECT_TRUE(fs::exists(elsewhere + "/zarncstemp.rdf"));
        EXPECT_TRUE(fs::exists(elsewhere + "/SaveScan") && !fs::is_empty(elsewhere + "/SaveScan")) << "the archive copy";
        break;
    }
    case Layout::kEveryFolderOnSource:
        EXPECT_EQ(messages, std::vector<std::string>{nowhere}) << "no failed save is told after that";
        EXPECT_FALSE(fs::exists(elsewhere));
        break;
    case Layout::kProgramFolderElsewhere:
        EXPECT_EQ(count(told) + count(nowhere), 0) << "nothing to tell";
        EXPECT_NE(ReadFileBytes(program + "/ZarnLog.log").find("Files are saved in " + target), std::string::npos);
        EXPECT_TRUE(fs::exists(program + "/zarncstemp.rdf"));
        EXPECT_FALSE(fs::exists(elsewhere));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OwnFilesFlow,
                         ::testing::Values(OwnFilesCase{"ProgramFolderOnTheSource", Layout::kProgramFolderOnSource},
                                           OwnFilesCase{"EveryFolderOnTheSource", Layout::kEveryFolderOnSource},
                                           OwnFilesCase{"ProgramFolderOffTheSource", Layout::kProgramFolderElsewhere}),
                         ParamName{});

struct DeletedCardCase {
    const char* name;
    bool runtimeFolder;  // XDG_RUNTIME_DIR set (off the card) or unset, as under sudo
};

using OwnFilesOnDeletedCard = OwnFilesTest<DeletedCardCase>;

TEST_P(OwnFilesOnDeletedCard, PreviewsThumbnailsAndARefusedSessionLeaveTheCardAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and kernel mounts need root";
    std::string why;
    const std::string fixture = CachedFixture("make-deleted-ext2-card.sh", "", "deleted-ext2-card.img", why);
    ASSERT_FALSE(fixture.empty()) << why;
    const std::string work = ScratchDir(std::string("own-files-card-") + GetParam().name);
    const std::string image = work + "/card.img";
    fs::copy_file(fixture, image);
    LoopMount mount(image, "", "", work + "/mnt");
    if (!mount.why.empty()) GTEST_SKIP() << mount.why;
    ASSERT_NO_FATAL_FAILURE(StartFrame(mount.device));
    auto chooser = std::make_shared<ScriptedChooser>();
    velta::ui::SetFileChooser(chooser);
    // HOME and TMPDIR are folders the card already has: making one would overwrite the deleted files.
    setenv("HOME", mount.mountPoint.c_str(), 1);
    setenv("TMPDIR", (mount.mountPoint + "/lost+found").c_str(), 1);
    const std::string runtime = work + "/runtime";
    fs::create_directories(runtime);
    if (GetParam().runtimeFolder) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    // Read after the listing's own directory reads have reached the card.
    const auto cardBytes = [&] {
        RunShell("sync");
        return Sha256File(image);
    };
    const std::string listing = VolumeSnapshot(mount.mountPoint);
    const std::string bytes = cardBytes();

    const std::vector<std::vector<std::string>> manifest = ReadManifest(fixture + ".manifest");
    ASSERT_EQ(manifest.size(), 10u);

    HoldOwnFilesUntilSource();
    ASSERT_NO_FATAL_FAILURE(ScanFirstVolumeForDeletedFiles());
    CFileSelectPage& page = Sheet().FilePage();
    // A deleted file previewed, found by its size (its name went with it): its text is shown, read into memory.
    const std::string photo3Size = manifest.at(3).at(1);
    const std::vector<CFileNode*>& listed = page.FileList().ShownNodes();
    const auto photo3 = std::find_if(listed.begin(), listed.end(), [&](CFileNode* n) {
        return std::to_string(n->GetProperties()->GetFileSize()) == photo3Size;
    });
    ASSERT_NE(photo3, listed.end());
    ASSERT_TRUE(page.FileList().SelectFileNode(*photo3));
    const std::string shown = PreviewText(page);
    EXPECT_EQ(shown.substr(0, 11), "card file 3") << "the preview showed the deleted file";
    // The thumbnail view over the deleted files: each one read for its thumbnail.
    page.SendCommand(CFileSelectPage::kThumbnail);
    CFileListCtrl& list = page.FileList();
    ASSERT_EQ(list.Mode(), 2);
    std::vector<CFileNode*> files;
    for (CFileNode* node : list.ShownNodes()) {
        if (!node->IsDirectory()) files.push_back(node);
    }
    ASSERT_EQ(files.size(), 10u);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(files.begin(), files.end(), [&](CFileNode* n) { return list.Loader().Cached(n, nullptr); });
    }, 20000));
    EXPECT_GE(list.Loader().Extractions(), 10) << "a load cut short by a reset is read again";
    // Save Session onto the card: the caution, answered No, writes nothing.
    messages.clear();
    answer = velta::ui::IDCANCEL;
    chooser->answers.push_back(mount.mountPoint + "/session.rdf");
    SaveSession(Sheet());
    answer = velta::ui::IDOK;
    EXPECT_EQ(messages, std::vector<std::string>{velta::ui::LoadStr(kStrSaveOnSourceDriveCaution)});
    // Every deleted file recovered into a folder elsewhere, then the program closes.
    messages.clear();
    CFileTreeCtrl* tree = page.Browser().Tree();
    tree->ToggleItemCheck(tree->Model().index(0, 0));
    const std::string target = work + "/out";
    fs::create_directories(target);
    chooser->answers.push_back(target);
    Click(SheetItem(CWizardSheet::kNext));
    velta::PlaceOwnFilesAtEnd();
    CloseLog();

    EXPECT_EQ(VolumeSnapshot(mount.mountPoint), listing) << "the card's listing changed";
    EXPECT_EQ(cardBytes(), bytes) << "the card was written to";
    std::vector<std::string> got, want;
    for (const auto& [path, hash] : Sha256Tree(target)) got.push_back(hash);
    for (const std::vector<std::string>& row : manifest) want.push_back(row.at(2));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "10 of 10 byte-exact";
}

INSTANTIATE_TEST_SUITE_P(RuntimeFolder, OwnFilesOnDeletedCard,
                         ::testing::Values(DeletedCardCase{"Set", true}, DeletedCardCase{"Unset", false}), ParamName{});

}  // namespace
