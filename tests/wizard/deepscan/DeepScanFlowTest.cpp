// Deep Scan Recovery offscreen in the main frame: Ctrl+O on images made by real tools, the search and its log
// lines, the candidates on page 5 with the best one ticked, the scan state of each step, the tree of Next, the RAW
// fallback, and the sessions.
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "WizardTestSupport.h"
#include "support/MountedLoopVolume.h"
#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/scanstate/CRSData.h"
#include "platform/Log.h"
#include "storage/image/ImageHeader.h"
#include "storage/util/ListHelpers.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/MenuPick.h"
#include "views/properties/PropertyRows.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/SessionCommands.h"
#include "wizard/scanstate/ControllerChain.h"
#include "wizard/state/DeviceRecordSections.h"
#include "wizard/WizardStrings.h"

using namespace velta::test;
namespace fs = std::filesystem;

namespace {

// Answers each file dialog with the next path of its script and records the filters it was shown.
class ScriptedChooser : public velta::ui::IFileChooser {
public:
    // The start folder is noted before the script is consulted, so it is kept even when no answer
    // is left. The unnamed arguments play no part in the answer.
    std::string OpenFile(QWidget*, const std::string&, const std::string& filter, const std::string& start) override {
        startFolders.push_back(start);
        return Next(filter);
    }
    // The filter is the last argument here but the third in OpenFile. Both hand it to Next, so
    // filters lists the dialogs of either kind in the order they opened.
    std::string SaveFile(QWidget*, const std::string&, const std::string& initialName, const std::string& filter) override {
        initialNames.push_back(initialName);
        return Next(filter);
    }
    // A folder pick takes its answer from the same queue as the file dialogs and adds an empty
    // string to filters, so it counts as a dialog shown too.
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return Next(""); }

    // One queue serves all three kinds of dialog, so a test pushes the paths in the order in which
    // the dialogs will ask for them.
    std::deque<std::string> answers;
    std::vector<std::string> filters;
    std::vector<std::string> initialNames;
    std::vector<std::string> startFolders;

private:
    // The filter is recorded before the queue is checked, so the size of filters grows by one for
    // each dialog, answered or not. OpenRawImage relies on that to tell whether a dialog opened.
    // With no answer left the result is an empty path, and the queue is left alone.
    std::string Next(const std::string& filter) {
        filters.push_back(filter);
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
};

// What ReadState could get out of a recovery state file. Fields it did not reach keep their
// defaults, and 99 differs from the kinds 0, 1 and 2 the tests expect, so a failed read cannot
// pass for a real state.
struct StoredState {
    bool valid = false;
    uint32_t kind = 99;
    std::vector<int> chain;
    bool deviceRecordOnly = false;  // the section holds the 1277-byte record and nothing after it
};

// Reads the parts of a state file in a fixed order: validity, kind, controller chain, then the
// device record. A CRSException stops the reading but is swallowed here, so the caller gets
// whatever was read before it and sees the failure as a default value in the rest.
StoredState ReadState(const std::string& path) {
    StoredState s;
    CRSDataEx* reader = GetRdfReader();
    // A file that cannot be opened gives the untouched defaults: not valid, kind 99 and an empty
    // chain.
    if (!reader->Open(path.c_str(), false)) return s;
    s.valid = reader->IsValidFile();
    try {
        s.kind = reader->GetStateKind();
        s.chain = velta::scanstate::ReadChainTypes(reader, kControllerOther);
        reader->OpenSection(&kVolumeRecordSection);
        std::vector<uint8_t> record(kDeviceListItemSize);
        reader->Read(record.data(), kDeviceListItemSize);
        // One more byte is asked for right after the record. If it can be read, something follows
        // the record and the flag stays false. Only the short-data error proves that the section
        // ended there; another error code leaves the flag false as well.
        try {
            uint8_t more = 0;
            reader->Read(&more, 1);
        } catch (const CRSException& e) {
            s.deviceRecordOnly = e.GetErrorCode() == kRdfErrorShortData;
        }
    } catch (const CRSException&) {
    }
    // This is reached after a caught CRSException too, so the reader is closed before the next
    // ReadState opens another file with it.
    reader->Close();
    return s;
}

// The name of a node as a string. A null node, a node without properties and a null name all give
// an empty string, so the result can go straight into a comparison or a failure text.
std::string NodeName(const CFileNode* node) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p == nullptr || p->GetName() == nullptr) return {};
    // The synthetic "Root" keeps a zero name length; other lengths may count the terminating zero.
    const size_t length = p->GetNameLength() != 0 ? strnlen(p->GetName(), p->GetNameLength()) : std::strlen(p->GetName());
    return std::string(p->GetName(), length);
}

// Looks at the direct children only and compares names exactly, case included. A null parent gives
// null, and of several children with the same name the first is returned.
const CFileNode* Child(const CFileNode* parent, const std::string& name) {
    for (const CFileNode* c = parent != nullptr ? parent->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling())
        if (NodeName(c) == name) return c;
    return nullptr;
}

// Every file below node: name and size.
void CollectFiles(const CFileNode* node, std::vector<std::pair<std::string, int64_t>>& out) {
    // The walk goes depth first in sibling order. The node must not be null, unlike in Child,
    // because it is dereferenced at once.
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        // Directories are entered but not listed themselves, and a file without properties is left
        // out since it has no size to report.
        if (c->IsDirectory()) CollectFiles(c, out);
        else if (c->GetProperties() != nullptr) out.emplace_back(NodeName(c), c->GetProperties()->GetFileSize());
    }
}

// The fixture of the deep-scan tests: the frame over an all-zero disk image, a scripted file
// chooser and a log file in the program folder. A test pushes the paths it will be asked for,
// drives the pages by clicks, and then checks the page shown, the messages, the log and the state
// files together.
class DeepScanFlow : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        images = CachedFixture("make-deepscan-wizard-images.sh", "", "deepscan-wizard", why);
        // CachedFixture reports failure by an empty path and puts the reason into why.
        ASSERT_FALSE(images.empty()) << why;
        manifest = ReadManifest(images + "/manifest");
        StartFrame(images + "/zero.img");
        chooser = std::make_shared<ScriptedChooser>();
        velta::ui::SetFileChooser(chooser);
        // StartFrame sets folder, so the log path can only be built after it.
        logPath = folder + "/ZarnLog.log";
        ASSERT_TRUE(InitLog(logPath.c_str(), 2, 0));
    }
    // Undoes SetUp from the inside out: the log, the file controller's state and the chooser go
    // first, and the base class, which destroys the frame, comes last.
    void TearDown() override {
        CloseLog();
        // The controller is reached through GetInstance and is not owned by the fixture, so a tree
        // left in it would be seen by the next test of the same process.
        CFileSelectController::GetInstance()->Reset();
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    // Enters the mode as a user does, by a click on the mode page. A failed ASSERT leaves only
    // this function, so a caller that must not go on checks HasFatalFailure afterwards, as
    // SeveralPartitions::SetUp does.
    void StartDeepScanMode() {
        Click(Find<QWidget>(&Sheet().ModePage(), 1001));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    }
    // Opens a path through Ctrl+O. The tests look at the page, the messages and the log straight
    // after this returns, so they count on the whole scan having run by then.
    void OpenRawImage(const std::string& path) {
        // The answer has to be in the queue before the key is sent, because the dialog asks for it
        // while the key click is still being handled.
        chooser->answers.push_back(path);
        const size_t asked = chooser->filters.size();
        QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
        // An unchanged count means that the key opened no dialog, and the command is then sent to
        // the view directly. Without the comparison a shortcut that did work would be followed by
        // a second open with no answer left.
        if (chooser->filters.size() == asked) frame->View().OnCommand(32777);  // the shortcut needs an active window
    }
    // The whole file is read anew on each call. A test that cares about one step keeps
    // Log().size() from before it and searches from that offset on.
    std::string Log() { return ReadFileBytes(logPath); }
    std::string Temp() { return folder + "/zarncstemp.rdf"; }
    // The cast is unchecked: it holds as long as the sheet keeps this page class at
    // kPageCompleteScanPartitionSelect.
    CCompleteRecoveryScanPartitionDeviceSelectPage& ScanPage() {
        return *static_cast<CCompleteRecoveryScanPartitionDeviceSelectPage*>(Sheet().Page(kPageCompleteScanPartitionSelect));
    }
    // Counts the regular files directly in SaveScan. The error code keeps a missing folder from
    // throwing: the iterator is then at its end and the count is 0.
    size_t ArchiveCount() {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder + "/SaveScan", ec)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    // A compressed disk image of the NTFS fixture, listed as an image entry of the deep-scan page and scanned.
    void ScanImageEntry() {
        const std::string edi = folder + "/ntfs.edi";
        // An index already in the folder is used again, so a second call over the same folder does
        // not build it twice.
        if (!fs::exists(edi)) {
            ASSERT_EQ(RunShell(ProbePath() + " image-create '" + images + "/ntfs.img' '" + edi + "' >/dev/null 2>&1"), 0);
        }
        auto* deep = CCompleteRecoveryPartitionDeviceSelectController::GetInstance();
        // The image is opened through the controller, without a dialog. The name given here, not
        // the file's name, is what the previous-recovery row of a later run shows as "ntfs image".
        ASSERT_TRUE(deep->OpenImageFileDevice(131072, "ntfs image", edi));
        deep->RefreshDeviceList();
        CDeviceSelectView& list = Sheet().CompletePage().DeviceView();
        // The row is found by comparing its data pointer with the newest image entry. It stays -1
        // when the list does not show that entry, which the ASSERT below catches before a row is
        // selected.
        int row = -1;
        for (int i = 0; i < list.GetRowCount(); ++i)
            if (list.GetRowData(i) == deep->ImageEntries().back()) row = i;
        ASSERT_GE(row, 0);
        list.SelectRow(row);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    }
    // The grid's rows as name and suggestion score.
    std::vector<std::pair<std::string, double>> Rows() {
        // The names are copied, so the result outlives the grid's content and can be compared with
        // a later scan. The scores are compared as exact doubles: two scans match only if they
        // rank each candidate identically.
        std::vector<std::pair<std::string, double>> rows;
        for (const PartitionListItem& item : ScanPage().Grid().Items()) rows.emplace_back(item.name, item.rank);
        return rows;
    }

    // The folder of the cached images, shared between runs. Tests that need to change or delete an
    // image work on a copy in folder instead.
    std::string images;
    std::string logPath;
    // Row 0 describes photo.jpg and row 1 the PNG. Column 1 is the size in decimal digits and
    // column 2, used for the photo, its SHA-256, all kept as text; hence the std::to_string around
    // sizes in the checks.
    std::vector<std::vector<std::string>> manifest;
    // Shared with the UI layer through SetFileChooser, so answers pushed here reach the dialogs
    // and the filters they were shown can be read back.
    std::shared_ptr<ScriptedChooser> chooser;
};

TEST_F(DeepScanFlow, NtfsWithoutBootSectorThroughCtrlO) {
    StartDeepScanMode();
    EXPECT_TRUE(SheetItem(CWizardSheet::kLoadSession)->isVisible());
    EXPECT_EQ(ReadState(Temp()).kind, 0u) << "the device page marks the temp file with kind 0";

    OpenRawImage(images + "/ntfs.img");
    // Comparing with a list of one also proves that a single dialog opened, so the shortcut and
    // the fallback in OpenRawImage did not both run.
    EXPECT_EQ(chooser->filters, std::vector<std::string>{"ImageFile(*.vlv)|*.vlv|Raw Image File(*.*)|*.*||"});
    const std::string log = Log();
    const size_t searching = log.find("Intelligent searching");
    const size_t table = log.find("Searched partition list:");
    // Both lines are checked for presence before their order. A missing table line would give
    // npos, the largest value, and would pass the order check below by itself.
    EXPECT_NE(searching, std::string::npos) << log;
    EXPECT_NE(table, std::string::npos) << log;
    EXPECT_LT(searching, table);
    EXPECT_NE(log.find(std::string(96, '-')), std::string::npos);

    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    EXPECT_TRUE(SheetItem(CWizardSheet::kSaveSession)->isVisible());
    CMultipleChoosePartitionListCtrl& grid = ScanPage().Grid();
    ASSERT_GE(grid.Items().size(), 1u);
    EXPECT_STREQ(grid.Items()[0].name, "Partition 1 NTFS");
    EXPECT_TRUE(grid.IsPartitionChecked(0));
    EXPECT_EQ(grid.GetCheckedCount(), 1) << "only the best candidate starts ticked";

    const StoredState temp = ReadState(Temp());
    EXPECT_TRUE(temp.valid);
    // The kind follows the wizard: 0 while the device page is shown, 1 once the candidates are
    // listed, 2 once the file page shows a tree.
    EXPECT_EQ(temp.kind, 1u);
    EXPECT_EQ(temp.chain, (std::vector<int>{0, 1}));
    EXPECT_TRUE(temp.deviceRecordOnly) << "a raw image entry's record, without member descriptors";
    EXPECT_EQ(ArchiveCount(), 1u);

    // Next builds the ticked partition's tree and hands it to the file page.
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_NE(Log().find("Building directory tree on partition 0"), std::string::npos);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    EXPECT_TRUE(SheetItem(CWizardSheet::kSaveSession)->isVisible());
    EXPECT_FALSE(SheetItem(CWizardSheet::kDeepScan)->isVisible());
    const CFileSystemNode* root = CFileSelectController::GetInstance()->Tree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(NodeName(root), "Root");
    std::vector<std::pair<std::string, int64_t>> files;
    CollectFiles(root, files);
    const auto photo = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.first == "photo.jpg"; });
    ASSERT_NE(photo, files.end());
    EXPECT_EQ(std::to_string(photo->second), manifest[0][1]);
    // The way back depends on how the tree was made: a tree built from a candidate leads back to
    // the candidates, while the RAW fallback leads back to the device page.
    EXPECT_EQ(CFileSelectController::GetInstance()->GetPrevious(),
              CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance());
    const StoredState saved = ReadState(Temp());
    EXPECT_EQ(saved.kind, 2u) << "saved again as the file page shows the tree";
    // The file page adds one link, 5, to the chain {0, 1} that the candidates page had saved.
    EXPECT_EQ(saved.chain, (std::vector<int>{0, 1, 5}));

    // Recover everything: the photo comes back byte for byte.
    CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
    tree->ToggleItemCheck(tree->Model().index(0, 0));
    const std::string target = folder + "/out";
    fs::create_directories(target);
    // This answers the folder dialog that Next opens on the file page. The folder was created
    // above, so it exists when it is picked.
    chooser->answers.push_back(target);
    Click(SheetItem(CWizardSheet::kNext));
    std::vector<std::string> photos;
    // The search goes through all levels, so the test does not depend on the folders the recovery
    // makes under the target. Comparing with a list of one hash then demands exactly one copy of
    // the photo.
    for (const auto& e : fs::recursive_directory_iterator(target))
        if (e.is_regular_file() && e.path().filename() == "photo.jpg") photos.push_back(Sha256File(e.path().string()));
    EXPECT_EQ(photos, std::vector<std::string>{manifest[0][2]});
}

// Ctrl+O of a disk image's index reads the image it indexes, not the index's own bytes: the same candidates as
// the raw image it was made from.
TEST_F(DeepScanFlow, CtrlOOfADiskImageIndexScansTheImageNotTheIndex) {
    StartDeepScanMode();
    OpenRawImage(images + "/ntfs.img");
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    // The rows of the raw image are the yardstick for the scan of its index further down.
    const auto raw = Rows();
    ASSERT_FALSE(raw.empty());
    // The hook returns this value for the question that Back asks, and OK lets it leave the
    // candidates.
    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);

    const std::string edi = folder + "/ntfs.edi";
    ASSERT_EQ(RunShell(ProbePath() + " image-create '" + images + "/ntfs.img' '" + edi + "' >/dev/null 2>&1"), 0);
    // Cleared so that the text shown on a failure below can only come from the scan of the index.
    messages.clear();
    OpenRawImage(edi);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(Rows(), raw);
    EXPECT_NE(Log().find("image file device - ntfs.edi at " + edi), std::string::npos);

    // Without its slice the index is refused, not scanned as a disk of its own entries.
    Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // The index stays and only the file with the image's data goes. The check for 0 also proves
    // that image-create used this name for it.
    ASSERT_EQ(std::remove((folder + "/ntfs.part0.edf").c_str()), 0);
    messages.clear();
    OpenRawImage(edi);
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), velta::ui::LoadStr(kStrInvalidImage));
}

// Ctrl+O of an index cut short (a copy that stopped early) reads the image, damaged, not the index's own bytes: the
// message the open-image wizard shows, then the scan of the blocks it holds. The RAW-only image holds its JPEG in
// block 0 and its PNG in block 7 of 32.
struct CutIndexCase {
    // The generator at INSTANTIATE_TEST_SUITE_P turns this into the end of the test's name, where
    // gtest allows only letters, digits and underscores.
    const char* name;
    uint64_t holds;                    // blocks the cut index holds
    std::vector<std::string> pictures;  // the RAW files found, by manifest row
};

// Takes the frame, chooser and log from DeepScanFlow and adds the cut as the test parameter, so
// each case starts with a fresh fixture.
class DeepScanCutIndex : public DeepScanFlow, public ::testing::WithParamInterface<CutIndexCase> {};

TEST_P(DeepScanCutIndex, CtrlOReadsTheImageAndSaysItIsDamaged) {
    const CutIndexCase& c = GetParam();
    const std::string edi = folder + "/raw.edi";
    ASSERT_EQ(RunShell(ProbePath() + " image-create '" + images + "/raw.img' '" + edi + "' >/dev/null 2>&1"), 0);
    const uint64_t blocks = fs::file_size(images + "/raw.img") / kImageBlockBytes;
    // Pins the layout that the cut relies on: a header of 512 bytes and then 4 bytes a block. For
    // 32 blocks that is 512 + 128 = 640 bytes.
    ASSERT_EQ(fs::file_size(edi), 512 + 4 * blocks);
    // Keeps the header and the first entries only. With 4 entries the file is 528 bytes long, and
    // with 0 it ends right after the header. The header still counts all the blocks, which is how
    // the damage shows.
    fs::resize_file(edi, 512 + 4 * c.holds);
    StartDeepScanMode();
    messages.clear();
    OpenRawImage(edi);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "This Disk Image is damaged: its index holds " + std::to_string(c.holds) + " of the " +
                               std::to_string(blocks) + " blocks its header counts. The blocks it holds are given.");
    // With no entry left there is nothing to scan: a second message follows the first one and the
    // wizard stays on the device page. The first message was checked above, so this comparison is
    // about the second one and the count.
    if (c.holds == 0) {
        EXPECT_EQ(messages, (std::vector<std::string>{messages[0], velta::ui::LoadStr(kStrImageDestroyed)}));
        EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
        return;
    }
    EXPECT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_NE(Log().find("image file device - raw.edi at " + edi), std::string::npos);
    // The image holds no file system, so the scan skips the candidates page and ends on the file
    // page with a RAW tree.
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    const CFileNode* raw = Child(CFileSelectController::GetInstance()->Tree(), "Raw Files");
    ASSERT_NE(raw, nullptr);
    std::vector<std::pair<std::string, int64_t>> files;
    CollectFiles(raw, files);
    // Only sizes are compared, not names. A multiset ignores the order in which the files were
    // found, yet two files of the same size would still count as two.
    std::multiset<std::string> sizes, expected;
    for (const auto& f : files) sizes.insert(std::to_string(f.second));
    for (const std::string& row : c.pictures) expected.insert(manifest[row == "photo.jpg" ? 0 : 1][1]);
    EXPECT_EQ(sizes, expected);
}

// The cuts lie around the two pictures. Four entries cover blocks 0 to 3, so the JPEG in block 0
// is found and the PNG in block 7 is not. Twelve cover blocks 0 to 11 and give both, and 31 lose
// only the last block, which holds neither.
INSTANTIATE_TEST_SUITE_P(Cuts, DeepScanCutIndex,
                         ::testing::Values(CutIndexCase{"to_its_header", 0, {}},
                                           CutIndexCase{"before_the_png", 4, {"photo.jpg"}},
                                           CutIndexCase{"after_the_png", 12, {"photo.jpg", "picture.png"}},
                                           CutIndexCase{"one_entry_short", 31, {"photo.jpg", "picture.png"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FAT volume whose boot code reads as an image header counting more blocks than the file could index, even when
// named as an index, is still scanned as the raw disk it is.
TEST_F(DeepScanFlow, CtrlOOfARawFatVolumeThatReadsLikeAnIndexHeaderScansItRaw) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat"}));
    const std::string disk = folder + "/fat.edi";
    ASSERT_EQ(RunShell("truncate -s 8M '" + disk + "' && mkfs.fat -F 12 '" + disk + "' >/dev/null"), 0);
    std::string bytes = ReadFileBytes(disk);
    // The patched bytes, 260 to 279, lie in the boot code. The FAT12 parameters end at byte 61, so
    // the volume itself stays intact and can still be recognised.
    PutLe32(bytes, 260, 0);  // method
    PutLe32(bytes, 268, 1);  // slices
    PutLe32(bytes, 272, 0);  // total
    // This count is 268435456 blocks. At 4 bytes an entry the index would need 1 GiB, while the
    // file has 8 MiB, so it cannot be a whole index with that many entries.
    PutLe32(bytes, 276, 0x10000000);
    WriteFileBytes(disk, bytes);
    StartDeepScanMode();
    messages.clear();
    OpenRawImage(disk);
    // No message at all: the file is not taken for a damaged index either, although its name ends
    // in .edi.
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    ASSERT_FALSE(Rows().empty());
    EXPECT_NE(Rows()[0].first.find("FAT12"), std::string::npos) << Rows()[0].first;
}

TEST_F(DeepScanFlow, BackOnTheCandidatesAsksAndNoKeepsThem) {
    StartDeepScanMode();
    OpenRawImage(images + "/ntfs.img");
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    const size_t rows = ScanPage().Grid().Items().size();
    // The hook gives this value to each message box from here on, so Back is refused until the
    // test sets IDOK.
    answer = velta::ui::IDCANCEL;
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(messages.back(), "Go back to the device list?");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    EXPECT_EQ(ScanPage().Grid().Items().size(), rows);
    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // Only the confirmed Back drops the candidates; the refused one above left the same number of
    // rows in the grid.
    EXPECT_TRUE(CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance()->Candidates().empty());
}

TEST_F(DeepScanFlow, RawOnlyImageBuildsARawFilesTree) {
    StartDeepScanMode();
    OpenRawImage(images + "/raw.img");
    // The fallback is logged before the RAW search, so the line tells that the partition search
    // ended with no candidate.
    EXPECT_NE(Log().find("Did not find any possible partition. Building RAW file tree."), std::string::npos);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    const CFileSystemNode* root = CFileSelectController::GetInstance()->Tree();
    ASSERT_NE(root, nullptr);
    const CFileNode* raw = Child(root, "Raw Files");
    ASSERT_NE(raw, nullptr) << "first child: \"" << NodeName(root->GetFirstChild()) << "\"";
    std::vector<std::pair<std::string, int64_t>> files;
    CollectFiles(raw, files);
    // The JPEG and the PNG, each at its own size.
    std::multiset<std::string> sizes;
    for (const auto& f : files) sizes.insert(std::to_string(f.second));
    EXPECT_EQ(sizes, (std::multiset<std::string>{manifest[0][1], manifest[1][1]}));
    // No candidates page was shown on the way, so the file page leads back to the device list.
    EXPECT_EQ(CFileSelectController::GetInstance()->GetPrevious(),
              CCompleteRecoveryPartitionDeviceSelectController::GetInstance());
}

TEST_F(DeepScanFlow, AllZeroImageFindsNothing) {
    StartDeepScanMode();
    OpenRawImage(images + "/zero.img");
    // An image of zeros passes through both searches: no partition, then no RAW file. Only after
    // the second one is the user told that nothing was found, and the page does not change.
    EXPECT_NE(Log().find("Did not find any RAWfiles"), std::string::npos);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "No files found!");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
}

TEST_F(DeepScanFlow, ACardPulledOutDuringTheScanIsToldInAMessageBox) {
    // The card is a copy of the image in memory, and the search runs on it directly, without the
    // wizard's pages. Only the message hook and the log of the fixture are used.
    MemoryDevice card(ReadFileBytes(images + "/raw.img"));
    card.KeepUnreadableRecord();
    // The scan reads blocks of 1000 sectors: the one from sector 5000 on finds the card gone, 2.4 MB in.
    card.GoneFrom(5000);
    // The image must reach beyond sector 6000, so that the block from 5000 to 5999 lies wholly
    // inside it and fails because the card is gone, not because the image ends.
    ASSERT_GT(card.GetTotalSectors(), 6000u);
    SearchControllerList searchers;
    CreateFileSystemSearchControllers(searchers, true);
    CandidateList candidates;
    RunIntelligentSearchWithProgress(&card, searchers, candidates);
    // The list holds pointers it owns. They are freed once the search has returned and before the
    // checks.
    DeleteOwnedListObjects(searchers);
    // 5000 sectors of 512 bytes are 2560000 bytes, or 2.44 MB of 1048576 bytes, and the message
    // shows the whole part.
    EXPECT_EQ(messages, std::vector<std::string>{"The device stopped answering after 2 MB. Was it removed?"});
    EXPECT_NE(Log().find("Intelligent search ended at sector 5000: the device stopped answering"), std::string::npos);
}

// The scan's own save cannot take the temp file's name (a folder has it): the user is told why, the candidates stay
// on the page, and the next start finds no scan to promote.
TEST_F(DeepScanFlow, AFailedSaveOfTheScanIsToldAndTheScanGoesOn) {
    // This has to come before the deep-scan mode starts, because the device page already writes
    // the temp file. With a folder under that name, a file cannot be put in its place.
    fs::create_directories(Temp());
    StartDeepScanMode();
    OpenRawImage(images + "/ntfs.img");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Failed to save the recovery states: Is a directory.");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    EXPECT_FALSE(Rows().empty());
    EXPECT_TRUE(fs::is_directory(Temp()));
    EXPECT_FALSE(fs::exists(folder + "/zarncslast.rdf"));
    // Passes when SaveScan does not exist and also when it exists but is empty.
    EXPECT_FALSE(fs::exists(folder + "/SaveScan") && !fs::is_empty(folder + "/SaveScan")) << "nothing archived";
    // Looks for leftovers of the failed save beside the target name. rfind with position 0 is a
    // test for the prefix: it gives 0 for a name that starts with it and npos for others.
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().rfind("zarncstemp.rdf.", 0), std::string::npos) << e.path();
}

TEST_F(DeepScanFlow, AGridRowOpensItsCandidatesProperties) {
    StartDeepScanMode();
    OpenRawImage(images + "/ntfs.img");
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    CExtendListCtrl& grid = ScanPage().Grid().Grid();
    ASSERT_GE(grid.GetRowCount(), 1);
    // A point inside the first row, 60 pixels from the left and 10 below the row's top, in the
    // coordinates of the viewport that receives the click.
    const QPoint onFirst(60, grid.GetRow(0)->top + 10);
    // The right-click is passed in as a function, so PickFromMenu can do it itself and then deal
    // with the menu and the window that follow.
    const MenuPick pick = PickFromMenu([&] { QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, onFirst); }, "Properties");
    EXPECT_EQ(pick.entries, (std::vector<std::string>{"Properties"}));
    EXPECT_EQ(pick.title, "Scan Partition Properties");
    ASSERT_FALSE(pick.rows.empty());
    // A fixed text is checked besides the comparison below. That one uses the program's own row
    // builder, so a change of the builder would alter both of its sides.
    EXPECT_EQ(pick.rows.front().first, "  From first boot record") << "the rows of an NTFS candidate";
    const PropertyRows expected = BuildScanPartitionRows(ScanPage().GetFoundPartition(0), nullptr);
    // Copied into plain pairs so that both sides of the comparison have the same type.
    const std::vector<std::pair<std::string, std::string>> wanted(expected.begin(), expected.end());
    EXPECT_EQ(pick.rows, wanted);
}

TEST_F(DeepScanFlow, SessionFileFilterAndGarbage) {
    StartDeepScanMode();
    const std::string text = folder + "/notes.txt";
    WriteFileBytes(text, "not a state");
    chooser->answers.push_back(text);
    Click(SheetItem(CWizardSheet::kLoadSession));
    EXPECT_EQ(messages.back(), "Only Select RDF file");
    EXPECT_EQ(chooser->filters.back(), "Recovery Data File(*.rdf)||");
    EXPECT_EQ(velta::ui::QtFileFilter(chooser->filters.back()), "Recovery Data File (*.rdf)") << "what the chooser shows";
    EXPECT_EQ(fs::path(chooser->startFolders.back()), fs::path(folder) / "SaveScan");

    // The extension in capitals gets past the check of the name, so this file fails for its
    // content. That is the other message and the other path than with notes.txt.
    const std::string garbage = folder + "/garbage.RDF";
    WriteFileBytes(garbage, std::string(2048, '\x42'));
    chooser->answers.push_back(garbage);
    Click(SheetItem(CWizardSheet::kLoadSession));
    EXPECT_EQ(messages.back(), "Failed to restore search result.");
    const std::string log = Log();
    EXPECT_NE(log.find("Restoring last recovery..."), std::string::npos);
    EXPECT_NE(log.find("Failed to restore last recovery."), std::string::npos);
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // Loading a session can change the mode before it is known to fail, so the test checks that a
    // failed load leaves the wizard in the mode of the page shown.
    EXPECT_EQ(CRecoveryModeSelectController::GetInstance()->GetMode(), kModeComplete) << "the mode is switched back";
}

TEST_F(DeepScanFlow, SaveSessionWritesTheCandidatesAndReportsAFailure) {
    StartDeepScanMode();
    OpenRawImage(images + "/ntfs.img");
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    const std::string session = folder + "/s1.rdf";
    chooser->answers.push_back(session);
    Click(SheetItem(CWizardSheet::kSaveSession));
    ASSERT_FALSE(chooser->initialNames.empty());
    // The proposed name has to start with the SaveScan folder: rfind from position 0 returns 0
    // only for that prefix.
    EXPECT_EQ(chooser->initialNames.back().rfind(folder + "/SaveScan/", 0), 0u);
    EXPECT_NE(chooser->initialNames.back().find("zarncstemp.rdf"), std::string::npos);
    const StoredState s = ReadState(session);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.kind, 1u);
    EXPECT_EQ(s.chain, (std::vector<int>{0, 1}));

    // The name passes the check of the extension, so the failure comes from the file system: the
    // folder does not exist, and the message carries the system's reason.
    chooser->answers.push_back(folder + "/no/such/folder/s2.rdf");
    Click(SheetItem(CWizardSheet::kSaveSession));
    EXPECT_EQ(messages.back(), "Failed to save the recovery states: No such file or directory.");
    // The session saved before is read again to show that the failed save did not touch it.
    EXPECT_EQ(ReadState(session).kind, 1u);
    chooser->answers.push_back(folder + "/s3.txt");
    Click(SheetItem(CWizardSheet::kSaveSession));
    EXPECT_EQ(messages.back(), "Only Save RDF file");
}

TEST_F(DeepScanFlow, SaveSessionOfAnImageEntryLoadsBackAfterHome) {
    StartDeepScanMode();
    ScanImageEntry();
    // Kept from before the session is saved, to be compared with what the loaded session shows.
    const auto rows = Rows();
    ASSERT_FALSE(rows.empty());
    const std::string session = folder + "/s1.rdf";
    chooser->answers.push_back(session);
    Click(SheetItem(CWizardSheet::kSaveSession));
    ASSERT_EQ(ReadState(session).kind, 1u);

    Click(SheetItem(CWizardSheet::kHome));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    // Home closes the image entries. The load below therefore cannot lean on an open image and has
    // to open it by the path in the session.
    EXPECT_TRUE(CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->ImageEntries().empty());
    StartDeepScanMode();
    chooser->answers.push_back(session);
    Click(SheetItem(CWizardSheet::kLoadSession));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(Rows(), rows);
    const std::string log = Log();
    // The search runs from the end to find the latest restore, and the completion line is then
    // looked for only after it.
    const size_t restoring = log.rfind("Restoring last recovery...");
    ASSERT_NE(restoring, std::string::npos);
    EXPECT_NE(log.find("Completely restore last recovery.", restoring), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Temp()), ReadFileBytes(session)) << "the loaded session becomes the temp state";
    // The image was reopened by its path and the searchers bound to it again.
    EXPECT_EQ(CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->ImageEntries().size(), 1u);
    // Building the tree reads from the image again, so this shows that the restored candidates
    // work and are not just listed.
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
}

TEST_F(DeepScanFlow, SameImageTwiceIsRefusedAndABrokenOneIsInvalid) {
    StartDeepScanMode();
    ScanImageEntry();
    auto* deep = CCompleteRecoveryPartitionDeviceSelectController::GetInstance();
    // The name differs and the path is the same, so the refusal goes by the file and not by the
    // name it was given.
    EXPECT_FALSE(deep->OpenImageFileDevice(131072, "again", folder + "/ntfs.edi"));
    EXPECT_EQ(messages.back(), "This image file is open!");
    EXPECT_FALSE(deep->OpenImageFileDevice(10, "missing", folder + "/missing.edi"));
    EXPECT_EQ(messages.back(), "Invalid image file, please check it!");
    // Neither refused call left an entry behind: the list still has the one from ScanImageEntry.
    EXPECT_EQ(deep->ImageEntries().size(), 1u);
}

// The first run of the two-run test, started by the second as a process of its own over the same program folder
// (suites named ...ChildRun are left out of the test list).
class DeepScanFlowChildRun : public DeepScanFlow {};
TEST_F(DeepScanFlowChildRun, FirstRunScansAnImageEntry) {
    // The parent test sets this variable when it starts the process. Run on its own, the test
    // stops here instead of scanning into a folder of its own.
    const char* shared = std::getenv("VELTA_SHARED_PROGRAM_FOLDER");
    ASSERT_NE(shared, nullptr);
    // SetUp has already started the frame over a scratch folder. Switching the variable before the
    // mode starts makes the program write its state into the parent's folder, and setting folder
    // makes the helpers look there too.
    setenv("VELTA_PROGRAM_FOLDER", shared, 1);
    folder = shared;
    StartDeepScanMode();
    ScanImageEntry();
}

// The first run of the Ctrl+O restore test: the copy of the NTFS image that the second run put there.
TEST_F(DeepScanFlowChildRun, FirstRunScansARawImageWithCtrlO) {
    const char* shared = std::getenv("VELTA_SHARED_PROGRAM_FOLDER");
    ASSERT_NE(shared, nullptr);
    setenv("VELTA_PROGRAM_FOLDER", shared, 1);
    // Temp() and the image path below are built from folder, so it has to follow the variable. The
    // log path was fixed in SetUp and stays where it was.
    folder = shared;
    StartDeepScanMode();
    OpenRawImage(folder + "/whole disk.img");
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
}

// A whole image scanned with Ctrl+O is named by its file, and the next run's "Previous Recovery..." reopens the
// file and shows the same candidates; once the file is gone, the restore says it failed.
TEST_F(DeepScanFlow, SecondRunRestoresACtrlOScanOfAWholeImage) {
    const std::string image = folder + "/whole disk.img";
    // A copy, because the test deletes the image at its end and the cached fixture is shared with
    // other tests.
    fs::copy_file(images + "/ntfs.img", image);
    // On Linux this link names the running test program, so the child is the same binary with
    // another filter.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child has to end before this process first visits the deep-scan page, since that visit
    // looks for the previous run's state. Leak detection is off so that a leak report cannot
    // change the exit code checked here.
    ASSERT_EQ(RunShell("VELTA_SHARED_PROGRAM_FOLDER='" + folder + "' QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" +
                       self + "' --gtest_filter=DeepScanFlowChildRun.FirstRunScansARawImageWithCtrlO >/dev/null 2>&1"),
              0);
    StartDeepScanMode();
    CDeviceSelectView& list = Sheet().CompletePage().DeviceView();
    ASSERT_GE(list.GetRowCount(), 1);
    ASSERT_EQ(list.Row(0).cells[0].text, "Previous Recovery...");
    bool described = false;
    // The text may be in any cell of the row, so the test does not fix the column. The line break
    // inside it is \r\n.
    for (const auto& cell : list.Row(0).cells) described = described || cell.text == "Results for \r\nImage File \"whole disk.img\"";
    EXPECT_TRUE(described) << "the result text names the image file";
    list.SelectRow(0);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    const auto restored = Rows();
    ASSERT_FALSE(restored.empty());
    EXPECT_EQ(ScanPage().Layout().Title(), "Partitions layout on the disk image \"whole disk.img\":");
    EXPECT_TRUE(CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->ImageEntries().empty())
        << "the reopened file is not listed as an image entry";

    // The same file scanned again in this run gives the same rows and scores.
    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // The restore above wrote its own lines, so the checks of the fresh scan look only at what is
    // logged from here on.
    const size_t scanStart = Log().size();
    OpenRawImage(image);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    EXPECT_EQ(Rows(), restored);
    EXPECT_EQ(ScanPage().Layout().Title(), "Partitions layout on the disk image \"whole disk.img\":");
    const std::string scanLog = Log().substr(scanStart);
    EXPECT_NE(scanLog.find("Intelligent searching image file device - whole disk.img at " + image), std::string::npos)
        << scanLog;
    EXPECT_EQ(scanLog.find("partition device"), std::string::npos) << "no drive letter or file system for the image";

    Click(SheetItem(CWizardSheet::kHome));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    // The file goes only after Home and before the page is opened again. The entry is still
    // offered, as the next check shows, and the missing image comes to light only when Next tries
    // to restore it.
    fs::remove(image);
    StartDeepScanMode();
    ASSERT_EQ(list.Row(0).cells[0].text, "Previous Recovery...");
    list.SelectRow(0);
    messages.clear();
    const size_t logStart = Log().size();
    Click(SheetItem(CWizardSheet::kNext));
    // One message and no more, and the wizard stays on the device page instead of showing
    // candidates without an image behind them.
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to load last scanning result."});
    EXPECT_NE(Log().find("Failed to restore last recovery.", logStart), std::string::npos);
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
}

// A disk opened with Ctrl+O by its device path is that device: a folder on it asks the same-drive question, and No
// writes nothing.
TEST_F(DeepScanFlow, ARecoveryOntoTheDeviceOpenedAsAnImageAsksAndNoWritesNothing) {
    MountedLoopVolume loop(folder, "16M");
    // Mounting a loop device needs rights and tools that a machine may not have. The test is then
    // skipped with the reason rather than failed.
    if (!loop.why.empty()) GTEST_SKIP() << loop.why;
    WriteFileBytes(loop.mountPoint + "/note.txt", std::string(20000, 'n'));
    // The file was written through the mounted file system, while the scan reads the device.
    // Without the sync its data might still be only in the cache of the mount.
    ASSERT_EQ(RunShell("sync"), 0);
    StartDeepScanMode();
    OpenRawImage(loop.device);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
    tree->ToggleItemCheck(tree->Model().index(0, 0));
    // The target lies on the very device being recovered, though one is named by its mount point
    // and the other by its device path. The program has to see that they are the same.
    const std::string onDevice = loop.mountPoint + "/out";
    fs::create_directories(onDevice);
    answer = velta::ui::IDCANCEL;
    messages.clear();
    chooser->answers.push_back(onDevice);
    Click(SheetItem(CWizardSheet::kNext));
    // The question is the only message, so the refused recovery ends without an error or a
    // summary.
    EXPECT_EQ(messages, std::vector<std::string>{velta::ui::LoadStr(147)});
    EXPECT_TRUE(fs::is_empty(onDevice)) << "nothing was written";
    EXPECT_EQ(CFileSelectController::GetInstance()->GetOutputFolderCount(), 0);
    EXPECT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
}

// Deep Scan on a deleted-file result: the deep-scan list's own entry of the same volume is scanned.
TEST_F(DeepScanFlow, DeepScanOfTheVolumeOfADeletedFileResult) {
    std::string why;
    const std::string disks = CachedFixture("make-partitioned-disks.sh", "", "partitioned", why);
    ASSERT_FALSE(disks.empty()) << why;
    // The partitioned disk instead of the zero image: its volumes are what the deleted-file page lists.
    TearDown();
    // A second start in the same test, with other disks. TearDown also removed the scripted
    // chooser and closed the log, so the log is opened again; no file dialog is used in this test.
    StartFrame(disks + "/mbr.img");
    ASSERT_TRUE(InitLog(logPath.c_str(), 2, 0));
    CRecoveryModeSelectController::GetInstance()->SetMode(kModeDelete);
    CRecoveryModeSelectController::GetInstance()->GoNext();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    CDeviceSelectView& deleted = Sheet().DeletePage().DeviceView();
    // The row is found by its text, as the order of the volumes is not fixed here. It stays -1
    // when none matches.
    int ntfsRow = -1;
    for (int i = 0; i < deleted.GetRowCount(); ++i)
        if (deleted.Row(i).cells[0].text.find("(NTFS)") != std::string::npos) ntfsRow = i;
    ASSERT_GE(ntfsRow, 0);
    deleted.SelectRow(ntfsRow);
    const size_t logStart = Log().size();
    StartDeepScan(Sheet());
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    const std::string log = Log().substr(logStart);
    const size_t mode = log.find("Performing Complete File Recovery...");
    const size_t searching = log.find("Intelligent searching");
    ASSERT_NE(mode, std::string::npos) << log;
    ASSERT_NE(searching, std::string::npos) << log;
    EXPECT_LT(mode, searching);
    EXPECT_NE(log.find("MBRNTFS", searching), std::string::npos) << "the same volume is searched";
    // The two pages may list the same volume through different objects, so the chosen pointer is
    // looked up in the deep-scan controller's own list.
    const SelectedDevice chosen = CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->GetSelectedDevice();
    ASSERT_NE(chosen.object, nullptr);
    const auto& volumes = CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->Volumes();
    EXPECT_NE(std::find(volumes.begin(), volumes.end(), chosen.object), volumes.end())
        << "the entry belongs to the deep-scan list, not to the deleted-file one";
    EXPECT_STREQ(ScanPage().Grid().Items()[0].name, "Partition 1 NTFS");
}

// ctest runs each case as a process of its own, so the page's first visit of this run is the one below.
TEST_F(DeepScanFlow, SecondRunOffersThePreviousRecoveryAndRemovesIt) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(RunShell("VELTA_SHARED_PROGRAM_FOLDER='" + folder + "' QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" +
                       self + "' --gtest_filter=DeepScanFlowChildRun.FirstRunScansAnImageEntry"
                       " >/dev/null 2>&1"),
              0);
    // Checked before the page is opened: the first visit moves this state on to zarncslast.rdf.
    ASSERT_EQ(ReadState(Temp()).kind, 1u);
    StartDeepScanMode();
    EXPECT_TRUE(fs::exists(folder + "/zarncslast.rdf")) << "the first visit promotes the previous run's state";
    CDeviceSelectView& list = Sheet().CompletePage().DeviceView();
    ASSERT_GE(list.GetRowCount(), 1);
    EXPECT_EQ(list.Row(0).cells[0].text, "Previous Recovery...");
    // The entry stands for a saved result and not for a device, so its row has no data pointer.
    // The same null marks it again after Back.
    EXPECT_EQ(list.GetRowData(0), nullptr);
    bool described = false;
    for (const auto& cell : list.Row(0).cells) described = described || cell.text == "Results for \r\nImage File \"ntfs image\"";
    EXPECT_TRUE(described);

    list.SelectRow(0);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    ASSERT_FALSE(Rows().empty());
    EXPECT_STREQ(ScanPage().Grid().Items()[0].name, "Partition 1 NTFS");

    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    ASSERT_EQ(list.GetRowData(0), nullptr);
    list.SelectRow(0);
    // The return value 1 goes with one entry removed. The saved state goes with it, so the file is
    // checked as well as the list.
    EXPECT_EQ(CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->RemovePreviousRecoveryEntry(), 1);
    EXPECT_FALSE(fs::exists(folder + "/zarncslast.rdf"));
    EXPECT_NE(list.Row(0).cells[0].text, "Previous Recovery...");
}

// A disk of five volumes whose boot sectors are gone (three FAT32, two NTFS), opened with Ctrl+O: more candidates
// than may be ticked at once.
class SeveralPartitions : public DeepScanFlow {
protected:
    void SetUp() override {
        DeepScanFlow::SetUp();
        // An ASSERT in the base SetUp returns only from that function. Without this check the test
        // would go on with a frame or folder that is not there.
        if (HasFatalFailure()) return;
        std::string why;
        multi = CachedFixture("make-deepscan-multi-disk.sh", "", "deepscan-multi", why);
        ASSERT_FALSE(multi.empty()) << why;
        // The columns used here are the file system in 0, the first sector in 1, the name of the
        // volume's file in 2 and its SHA-256 in 4.
        volumes = ReadManifest(multi + "/manifest");
        ASSERT_EQ(volumes.size(), 5u);
        StartDeepScanMode();
        if (HasFatalFailure()) return;
        OpenRawImage(multi + "/multi.img");
        ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
        // There may be more candidates than volumes, so the tests work with the first rows and
        // look up which volume each one is.
        ASSERT_GE(ScanPage().Grid().Items().size(), 5u);
        ASSERT_EQ(ScanPage().Grid().GetCheckedCount(), 1) << "the best candidate starts ticked";
        ASSERT_TRUE(ScanPage().Grid().IsPartitionChecked(0));
    }
    // A click of the user on the row's check box.
    void Tick(int row) {
        CExtendListCtrl& g = ScanPage().Grid().Grid();
        // The row is scrolled into view and painted at once, so that its check rectangle is up to
        // date when it is read below. A click toggles, so a second Tick on the same row clears it.
        g.EnsureRowVisible(*g.GetRow(row));
        g.viewport()->repaint();
        const QRect r = g.GetRow(row)->cells[0].items[0].checkRect;
        ASSERT_FALSE(r.isEmpty()) << "row " << row << " shows its check box";
        // The rectangle is in the coordinates of the whole list and the click in those of the
        // visible part. With the list scrolled down by 120 pixels, a box at y 300 is clicked at
        // 180.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center() - QPoint(g.HorizontalOffset(), g.VerticalOffset()));
    }
    std::vector<int> TickedRows() {
        std::vector<int> rows;
        for (int i = 0; i < static_cast<int>(ScanPage().Grid().Items().size()); ++i)
            if (ScanPage().Grid().IsPartitionChecked(i)) rows.push_back(i);
        return rows;
    }
    // The manifest line of the volume a grid row shows (its first sector is the volume's start).
    const std::vector<std::string>* VolumeOfRow(int row) {
        // Both sides are compared as text, since the manifest is read as strings. A candidate that
        // starts at no volume's first sector gives null.
        const std::string first = std::to_string(ScanPage().Grid().Items()[static_cast<size_t>(row)].firstSector);
        for (const auto& v : volumes)
            if (v[1] == first) return &v;
        return nullptr;
    }

    std::string multi;
    std::vector<std::vector<std::string>> volumes;
};

TEST_F(SeveralPartitions, FiveTickedRowsAreRefusedAndNothingIsBuilt) {
    // Row 0 is ticked from the start, so rows 1 to 4 make five, one more than Next accepts.
    for (int row = 1; row <= 4; ++row) Tick(row);
    ASSERT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    const size_t logStart = Log().size();
    messages.clear();
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages, std::vector<std::string>{velta::ui::LoadStr(137)});
    EXPECT_EQ(velta::ui::LoadStr(137), "Please select each partition to try and check found data.");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    EXPECT_EQ(Log().find("Building directory tree", logStart), std::string::npos) << "nothing is built";
    EXPECT_EQ(CFileSelectController::GetInstance()->Tree(), nullptr);
    EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3, 4})) << "the user's ticks stay as they were";
    // The refusal has to give the main window back, or the user could not clear a tick and try
    // again.
    EXPECT_FALSE(velta::ui::MainWindowLock::IsLocked());

    // One tick fewer and Next goes on.
    Tick(4);
    ASSERT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3}));
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
}

TEST_F(SeveralPartitions, FourTickedRowsJoinFourTreesWhoseFilesComeBack) {
    for (int row = 1; row <= 3; ++row) Tick(row);
    ASSERT_EQ(TickedRows(), (std::vector<int>{0, 1, 2, 3}));
    std::set<std::string> expected;  // the file of each ticked row's volume
    for (int row = 0; row < 4; ++row) {
        const auto* v = VolumeOfRow(row);
        ASSERT_NE(v, nullptr) << "row " << row << " is one of the five volumes";
        expected.insert((*v)[2]);
    }
    // A set drops duplicates, so four names prove that the four rows belong to four different
    // volumes.
    ASSERT_EQ(expected.size(), 4u) << "four different volumes";
    const size_t logStart = Log().size();
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    // One build a ticked row, in row order, each logged with its row.
    const std::string log = Log();
    // Each search starts where the last match was found, so the lines must come in row order. The
    // row number differs each time, so one line cannot serve twice.
    size_t at = logStart;
    for (int row = 0; row < 4; ++row) {
        at = log.find("Building directory tree on partition " + std::to_string(row), at);
        ASSERT_NE(at, std::string::npos) << "row " << row << " in order:\n" << log.substr(logStart);
    }

    const CFileSystemNode* root = CFileSelectController::GetInstance()->Tree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(NodeName(root), "Root");
    std::vector<const CFileNode*> trees;
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) trees.push_back(c);
    ASSERT_EQ(trees.size(), 4u) << "one tree a ticked row";
    std::set<std::string> found;
    for (const CFileNode* tree : trees) {
        std::vector<std::pair<std::string, int64_t>> files;
        CollectFiles(tree, files);
        std::vector<std::string> own;
        for (const auto& f : files)
            if (expected.count(f.first) != 0) own.push_back(f.first);
        // Files that do not come from the manifest are ignored. Exactly one known file a tree
        // means that no tree is empty and none holds a file of another volume.
        EXPECT_EQ(own.size(), 1u) << "tree \"" << NodeName(tree) << "\" holds the file of its own volume only";
        found.insert(own.begin(), own.end());
    }
    EXPECT_EQ(found, expected);

    // Recover everything: one file from each volume comes back byte for byte.
    CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
    ASSERT_EQ(tree->Model().rowCount(), 4) << "the tree shows the four partitions at the top";
    for (int i = 0; i < 4; ++i) tree->ToggleItemCheck(tree->Model().index(i, 0));
    const std::string target = folder + "/out";
    fs::create_directories(target);
    chooser->answers.push_back(target);
    Click(SheetItem(CWizardSheet::kNext));
    // A file that was not recovered has no entry, and reading it below gives an empty string,
    // which differs from the expected hash and fails the check.
    std::map<std::string, std::string> sums;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && expected.count(name) != 0) sums[name] = Sha256File(e.path().string());
    }
    for (const auto& v : volumes) {
        // The volume that none of the four rows shows is left out, as it was not recovered.
        if (expected.count(v[2]) == 0) continue;
        EXPECT_EQ(sums[v[2]], v[4]) << v[2] << " of the " << v[0] << " volume at sector " << v[1];
    }
}

// Run as a process of its own with leak checks on (see below): whatever the cancelled builds made is freed.
class SeveralPartitionsChildRun : public SeveralPartitions {};
TEST_F(SeveralPartitionsChildRun, ACancelDuringTheSecondOfThreeBuildsDropsEveryTree) {
    Tick(1);
    Tick(2);
    ASSERT_EQ(TickedRows(), (std::vector<int>{0, 1, 2}));
    // The bytes are kept, not just the kind, so that a rewrite of the same kind of state during
    // the cancelled build would show.
    const std::string stateBefore = ReadFileBytes(Temp());
    const size_t logStart = Log().size();
    messages.clear();
    // The second build's first stage waits on its worker until the user's cancel was clicked on the window thread;
    // the first row's build and every stage after the cancel go on unheld.
    std::atomic<bool> cancelled{false};
    // Set on the worker and read on the window thread, hence atomic. It also limits the wait to
    // one stage, so later stages run through.
    std::atomic<bool> held{false};
    CDIRBuildCallback::SetStageHookForTests([&](const char*) {
        // Waiting on the window thread would block the very thread that has to handle the click,
        // so the hook does nothing there.
        if (QThread::currentThread() == qApp->thread() || held.load()) return;
        // The builds are told apart by the log: until the line of row 1 appears, the stage belongs
        // to the first build.
        if (Log().find("Building directory tree on partition 1", logStart) == std::string::npos) return;
        held = true;
        std::promise<void> clicked;
        // Queued to the window thread, because widgets may only be touched there. The captured
        // references stay valid since the worker waits below until the function is done.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* build = qobject_cast<CBuildDirectoryDlg*>(w); build != nullptr && build->isVisible()) {
                        // The cancel raises the question "Abort Building?", and the hook's default
                        // answer, OK, confirms it.
                        build->SendCommand(velta::ui::IDCANCEL);
                        cancelled = build->IsCancelled();
                    }
                }
                // The promise is kept even when no progress window was found, so the worker cannot
                // hang. The two ASSERTs after the click then tell what was missing.
                clicked.set_value();
            },
            Qt::QueuedConnection);
        clicked.get_future().wait();
    });
    Click(SheetItem(CWizardSheet::kNext));
    // The hook refers to local variables, so it is removed before the first ASSERT that could
    // leave the test.
    CDIRBuildCallback::SetStageHookForTests(nullptr);
    ASSERT_TRUE(held) << "the second build began a stage";
    ASSERT_TRUE(cancelled) << "the progress of the second build was up";

    EXPECT_EQ(messages, std::vector<std::string>{"Abort Building?"}) << "no other message";
    const std::string log = Log().substr(logStart);
    EXPECT_NE(log.find("Building directory tree on partition 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Building directory tree on partition 2"), std::string::npos) << "the third build never starts";
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect);
    // The first build had finished by then, so this also shows that its complete tree is dropped
    // along with the cancelled one.
    EXPECT_EQ(CFileSelectController::GetInstance()->Tree(), nullptr) << "no half-built tree reaches the file page";
    EXPECT_EQ(TickedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(velta::ui::MainWindowLock::IsLocked());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CBuildDirectoryDlg*>(w) != nullptr && w->isVisible()) << "the progress window is gone";
    // The temp state is still the candidate list's: nothing was written for the trees.
    EXPECT_EQ(ReadFileBytes(Temp()), stateBefore);
    const StoredState state = ReadState(Temp());
    EXPECT_TRUE(state.valid);
    EXPECT_EQ(state.kind, 1u);
    EXPECT_EQ(state.chain, (std::vector<int>{0, 1}));

    // The page is whole: the same rows build all three trees on the next try.
    messages.clear();
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    const CFileSystemNode* root = CFileSelectController::GetInstance()->Tree();
    ASSERT_NE(root, nullptr);
    int trees = 0;
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++trees;
    EXPECT_EQ(trees, 3);
}

// Starts the cancel test as a process of its own, because leaks are reported when a process ends.
// The fixture is not needed here, as the child sets up everything itself.
TEST(SeveralPartitionsLeaks, ACancelDuringTheSecondOfThreeBuildsLeaksNothing) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string out;
    const int rc = RunShell("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 '" + self +
                                "' --gtest_filter=SeveralPartitionsChildRun.ACancelDuringTheSecondOfThreeBuildsDropsEveryTree 2>&1",
                            &out);
    EXPECT_EQ(rc, 0) << out;
    // gtest also exits with 0 when a filter matches no test, so the exit code is not enough: this
    // line proves that the child test ran and passed.
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    EXPECT_EQ(out.find("LeakSanitizer"), std::string::npos) << out;
}

}  // namespace
