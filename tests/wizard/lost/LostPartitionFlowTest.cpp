// Lost Partition Recovery offscreen in the main frame over disks made by real tools: the search of a disk whose
// table is gone, the found partitions at their exact starts, the scan states of each step, the deep scan inside a
// partition and its files back byte for byte; a blank disk; the restore of a lost-partition state from the
// deep-scan page; and the file page's recovery of one file.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

#include "WizardTestSupport.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRBClickRecoverFileDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "engine/scanstate/CRSData.h"
#include "engine/search/FoundPartition.h"
#include "platform/Log.h"
#include "support/MenuPick.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/scanstate/StateFiles.h"

using namespace velta::test;
namespace fs = std::filesystem;

namespace {

// Walks the lost-partition pages of the wizard in an offscreen main frame and checks what each
// step leaves in the rows, the log and the temporary state file. The fixture opens the frame on
// one disk image, and its helpers go through the pages in a fixed order: mode page, disk list,
// found partitions, then the file page, sometimes with a list of candidates between. File dialogs
// are answered from a queue that a test fills before the click that asks. The last two tests need
// no frame: one checks the target chosen for a single file, the other the volumes that already lie
// on a disk.
class ScriptedChooser : public velta::ui::IFileChooser {
public:
    // Open, save and folder questions draw on one queue, so answers must be pushed in the order
    // the program will ask, whichever dialog it shows.
    std::string OpenFile(QWidget*, const std::string&, const std::string& filter, const std::string&) override {
        return Next(filter);
    }
    std::string SaveFile(QWidget*, const std::string&, const std::string& initialName, const std::string& filter) override {
        initialNames.push_back(initialName);
        return Next(filter);
    }
    // Records an empty filter, which keeps one entry in filters for each question of whatever
    // kind; initialNames grows with save questions alone.
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return Next(""); }

    std::deque<std::string> answers;
    std::vector<std::string> filters;
    std::vector<std::string> initialNames;

private:
    // The filter is noted before the queue is looked at, so a question without an answer still
    // leaves its trace. An empty queue gives an empty path, which stands for a cancelled dialog.
    std::string Next(const std::string& filter) {
        filters.push_back(filter);
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Answers 99 when the file does not open or its kind cannot be read, so a comparison fails with
// that number instead of an exception ending the test. The tests expect 0 on the disk list, 3
// after the search, 4 on the candidates and 2 on the file page.
uint32_t StateKind(const std::string& path) {
    CRSDataEx* reader = GetRdfReader();
    if (!reader->Open(path.c_str(), false)) return 99;
    uint32_t kind = 99;
    try {
        kind = reader->GetStateKind();
    } catch (const CRSException&) {
    }
    // Reached after a throw as well, because the handler swallows it; otherwise the reader would
    // be left with the file open for the next caller.
    reader->Close();
    return kind;
}

// The result text a state file carries for "Previous Recovery...".
std::string StateDescription(const std::string& path) {
    CRSDataEx* reader = GetRdfReader();
    if (!reader->Open(path.c_str(), false)) return "(no file)";
    // Zero-filled, so a description that cannot be read comes back as an empty string and not as
    // stray bytes.
    char text[velta::scanstate::kResultInfoSize] = {};
    try {
        reader->GetDescription(text, static_cast<int>(sizeof text));
    } catch (const CRSException&) {
    }
    reader->Close();
    return text;
}

// A missing node, missing properties and a missing name all give an empty string, so callers can
// compare without checking first.
std::string NodeName(const CFileNode* node) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p == nullptr || p->GetName() == nullptr) return {};
    // A stored length of 0 is taken as not given, and the terminator decides. Otherwise the length
    // bounds the read, and an earlier terminator still ends it: length 8 over "a.txt" and its zero
    // gives 5.
    const size_t length = p->GetNameLength() != 0 ? strnlen(p->GetName(), p->GetNameLength()) : std::strlen(p->GetName());
    return std::string(p->GetName(), length);
}

// Depth first, in child order: the first file with exactly this name, case included, wins. A
// folder of that name is not returned but is still searched, and the node passed in is itself not
// tested. The result belongs to the tree.
CFileNode* FindFile(CFileNode* node, const std::string& name) {
    for (CFileNode* c = node != nullptr ? node->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        if (!c->IsDirectory() && NodeName(c) == name) return c;
        if (CFileNode* found = FindFile(c, name)) return found;
    }
    return nullptr;
}

// Spells the tree on one line for a failure text. A folder D holding a.txt, followed by a file
// b.txt, gives "D/{a.txt } b.txt ".
std::string Names(const CFileNode* node) {
    std::string out;
    for (const CFileNode* c = node != nullptr ? node->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling())
        out += NodeName(c) + (c->IsDirectory() ? "/{" + Names(c) + "} " : " ");
    return out;
}

// Reads through to a device after the gate opens: the copy waits at its first read until the test lets it go.
class GatedDevice : public IStorageDevice {
public:
    // The inner device is borrowed: it must outlive this object and is never deleted here.
    explicit GatedDevice(IStorageDevice* inner) : m_inner(inner) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        std::unique_lock<std::mutex> hold(m_lock);
        // Set before the wait, so the test can tell that the copy has really reached its first
        // read and is now held there.
        reading = true;
        // The wait gives up the lock while it sleeps, which lets OpenGate take it. The condition
        // covers a wakeup without cause and a gate opened before the first read; later reads pass
        // at once, as the gate never closes again.
        m_changed.wait(hold, [this] { return m_open; });
        return m_inner->ReadSectors(buffer, first, count);
    }
    uint64_t GetTotalSectors() override { return m_inner->GetTotalSectors(); }
    // Open and Close answer true without reaching the inner device, so a copy that closes its
    // source leaves the device behind the file page as it was.
    bool Open() override { return true; }
    bool Close() override { return true; }
    void OpenGate() {
        {
            // The flag changes under the lock, so a reader that has just tested it and is about to
            // sleep cannot miss the change.
            std::lock_guard<std::mutex> hold(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Atomic because the abort timer polls it without taking the lock.
    std::atomic<bool> reading{false};

private:
    IStorageDevice* m_inner;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Start is not part of SetUp, because each test picks its own image; it has to run before the page
// helpers. The helpers then build on each other, each expecting the page on which the one before
// it ended.
class LostFlow : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        disks = CachedFixture("make-lost-wizard-disks.sh", "", "lost-wizard", why);
        ASSERT_FALSE(disks.empty()) << why;
        for (const auto& row : ReadManifest(disks + "/manifest")) {
            // A "file" row has four fields: the word, the name, the size and the hash. A "volume"
            // row has three, the last being its first sector. Rows of another shape are passed
            // over.
            if (row.size() == 4 && row[0] == "file") files[row[1]] = {row[2], row[3]};
            if (row.size() == 3 && row[0] == "volume") starts.push_back(std::stoull(row[2]));
        }
        // Later code indexes starts[0] and starts[1] and looks files up with an operator that
        // would quietly add an empty entry for an unknown name, so an incomplete manifest has to
        // stop the test here.
        ASSERT_EQ(files.size(), 2u);
        ASSERT_EQ(starts.size(), 2u);
        chooser = std::make_shared<ScriptedChooser>();
        // The fixture keeps its own reference, so a test can go on pushing answers after the
        // chooser is installed.
        velta::ui::SetFileChooser(chooser);
    }
    void Start(const std::string& disk) {
        StartFrame(disk);
        logPath = folder + "/ZarnLog.log";
        ASSERT_TRUE(InitLog(logPath.c_str(), 2, 0));
    }
    // The controller is a single instance and the chooser is installed for the whole process, so
    // both are put back here before the base class finishes, or the next test would meet what this
    // one left.
    void TearDown() override {
        CloseLog();
        CFileSelectController::GetInstance()->Reset();
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    // The mode page's lost-partition tile opens the disk list.
    void StartLostMode() {
        Click(Find<QWidget>(&Sheet().ModePage(), 1002));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    }
    // The disk list's disk row selected, then Next.
    void SearchTheDisk() {
        CDeviceSelectView& list = Sheet().LostDiskPage().DeviceView();
        int row = -1;
        // Rows that carry no data are passed over and the last one with data is kept. If none has
        // any, row stays -1 and the check below stops before the selection.
        for (int i = 0; i < list.GetRowCount(); ++i)
            if (list.GetRowData(i) != nullptr) row = i;
        ASSERT_GE(row, 0);
        list.SelectRow(row);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
    }
    CDeviceSelectView& PartitionRows() {
        return static_cast<CLostRecoveryPartitionDeviceSelectPage*>(Sheet().Page(kPageLostPartitionSelect))->DeviceView();
    }
    // Gives the first row whose first cell ends with the tail, or -1. The length is compared first
    // because the subtraction is unsigned: for the 8 characters of "X - NTFS" and the 7 of " -
    // NTFS" the comparison starts at 1, while a shorter name would wrap round.
    int RowEndingWith(const std::string& tail) {
        CDeviceSelectView& rows = PartitionRows();
        for (int i = 0; i < rows.GetRowCount(); ++i) {
            const std::string& name = rows.Row(i).cells[0].text;
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return i;
        }
        return -1;
    }
    // Next on a found partition, and Next again on its candidates when the scan gives any: the file page.
    void OpenPartition(const std::string& tail) {
        const int row = RowEndingWith(tail);
        ASSERT_GE(row, 0);
        PartitionRows().SelectRow(row);
        Click(SheetItem(CWizardSheet::kNext));
        // The candidate page comes up for some partitions and not for others, so its state is
        // checked only when it is there. No row is selected for the second Next, which goes on
        // with the page's own choice.
        if (Sheet().CurrentIndex() == kPageLostScanPartitionSelect) {
            EXPECT_EQ(StateKind(Temp()), 4u);
            Click(SheetItem(CWizardSheet::kNext));
        }
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    }
    // Read afresh at each call, so a test can note the size before a step and search only what was
    // added after it.
    std::string Log() { return ReadFileBytes(logPath); }
    // The whole flow writes to this one path and a later step replaces the state of the one
    // before, so a test must check or copy it right after the step it is about.
    std::string Temp() { return folder + "/zarnlpstemp.rdf"; }
    CFileNode* FileOnPage(const std::string& name) {
        return FindFile(CFileSelectController::GetInstance()->Tree(), name);
    }

    std::string disks;
    std::string logPath;
    std::map<std::string, std::pair<std::string, std::string>> files;  // name: size, sha256
    // First sectors in manifest order, which for these disks is the order on the disk: FAT16, then
    // NTFS.
    std::vector<uint64_t> starts;
    std::shared_ptr<ScriptedChooser> chooser;
};

// Goes down the route twice on one disk, into the NTFS partition, back, and into the FAT16 one, so
// it also shows that Back leaves the found partitions usable.
TEST_F(LostFlow, FindsBothVolumesAtTheirStartsAndRecoversTheirFiles) {
    Start(disks + "/lost.img");
    StartLostMode();
    CDeviceSelectView& disksList = Sheet().LostDiskPage().DeviceView();
    ASSERT_EQ(disksList.GetRowCount(), 1);
    // The image disk has no bus name, whose blanks once trailed its name in the row, the log and the state.
    EXPECT_EQ(disksList.Row(0).cells[0].text, "lost.img");
    EXPECT_EQ(disksList.Row(0).cells.back().text, "RAW") << "no table: no volume lies on the disk";
    EXPECT_EQ(StateKind(Temp()), 0u);

    SearchTheDisk();
    const std::string log = Log();
    EXPECT_NE(log.find("Performing Partition Recovery..."), std::string::npos) << log;
    // The line break in the pattern pins the end of the name: blanks after "lost.img" would keep
    // it from matching.
    const size_t searching = log.find("Quick searching disk device - lost.img\n");
    ASSERT_NE(searching, std::string::npos) << log;
    // Each search starts where the last one hit, so the order of the lines is checked along with
    // their presence.
    const size_t listed = log.find("Lost partition list:", searching);
    ASSERT_NE(listed, std::string::npos) << log;
    EXPECT_LT(log.find("FAT16", listed), log.find("NTFS", listed)) << log;
    EXPECT_EQ(StateKind(Temp()), 3u);
    EXPECT_EQ(StateDescription(Temp()), "Results for \r\nDisk \"lost.img\"");

    // The NTFS volume lies at a cylinder start and the FAT16 one on a 1 MiB boundary before it: the cylinder walk
    // finds the NTFS one first, and the page still lists them as they lie on the disk.
    CDeviceSelectView& rows = PartitionRows();
    ASSERT_EQ(rows.GetRowCount(), 2);
    const int fat = RowEndingWith(" - FAT16");
    const int ntfs = RowEndingWith(" - NTFS");
    EXPECT_EQ(fat, 0);
    EXPECT_EQ(ntfs, 1);
    // The two comparisons above let the test run on, so these stop it before a row of -1 is looked
    // up.
    ASSERT_GE(fat, 0);
    ASSERT_GE(ntfs, 0);
    EXPECT_EQ(static_cast<FoundPartition*>(rows.GetRowData(fat))->start, starts[0]);
    EXPECT_EQ(static_cast<FoundPartition*>(rows.GetRowData(ntfs))->start, starts[1]);

    OpenPartition(" - NTFS");
    EXPECT_EQ(StateKind(Temp()), 2u);
    CFileNode* data = FileOnPage("data.bin");
    ASSERT_NE(data, nullptr);

    // Back to the found partitions, then the FAT16 one, whose files come back byte for byte.
    Click(SheetItem(CWizardSheet::kBack));
    // Back returns through the candidate page only if Next came through it, so the second click
    // depends on the page reached.
    if (Sheet().CurrentIndex() == kPageLostScanPartitionSelect) Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect);
    OpenPartition(" - FAT16");
    ASSERT_NE(FileOnPage("NOTES.TXT"), nullptr) << Names(CFileSelectController::GetInstance()->Tree());
    CFileTreeCtrl* tree = Sheet().FilePage().Browser().Tree();
    // Ticks the first top-level item of the tree, so that Next has something to recover.
    tree->ToggleItemCheck(tree->Model().index(0, 0));
    const std::string target = folder + "/out";
    fs::create_directories(target);
    // Must be queued before the click, because the folder is asked for while the click is being
    // handled.
    chooser->answers.push_back(target);
    Click(SheetItem(CWizardSheet::kNext));
    std::vector<std::string> recovered;
    // The search goes through all folders below the target, so the test does not depend on where
    // the recovery puts the file. Comparing whole lists then catches a missing file, a second copy
    // and changed content alike.
    for (const auto& e : fs::recursive_directory_iterator(target))
        if (e.is_regular_file() && e.path().filename() == "NOTES.TXT") recovered.push_back(Sha256File(e.path().string()));
    EXPECT_EQ(recovered, std::vector<std::string>{files["NOTES.TXT"].second});
}

// Each found partition's menu offers Properties beside Recover, and they tell where the partition lies.
TEST_F(LostFlow, PropertiesOfAFoundPartitionTellWhereItLies) {
    Start(disks + "/lost.img");
    StartLostMode();
    SearchTheDisk();
    CDeviceSelectView& rows = PartitionRows();
    ASSERT_EQ(rows.GetRowCount(), 2);
    for (int i = 0; i < rows.GetRowCount(); ++i) {
        SCOPED_TRACE(rows.Row(i).cells[0].text);
        const auto* found = static_cast<const FoundPartition*>(rows.GetRowData(i));
        ASSERT_NE(found, nullptr);
        // The row's top and height are in viewport coordinates, so the click lands halfway down
        // the row whatever its height.
        const QPoint at(40, rows.Row(i).top + rows.Row(i).height / 2);
        const MenuPick pick = PickFromMenu([&] { QTest::mouseClick(rows.viewport(), Qt::RightButton, {}, at); }, "Properties");
        EXPECT_EQ(pick.entries, (std::vector<std::string>{"Recover", "Properties"}));
        EXPECT_EQ(pick.title, "Scan Partition Properties");
        EXPECT_EQ(pick.rows, (std::vector<std::pair<std::string, std::string>>{
                                 {"Total Sector", std::to_string(found->sectors)}, {"Start Sector", std::to_string(found->start)}}));
        EXPECT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect);
    }
}

// One run covers several button cases, and their order matters: each starts from the selection,
// the flag and the messages that the step before it left.
TEST_F(LostFlow, ABlankDiskGivesOneRawPartitionOverEverySector) {
    Start(disks + "/blank.img");
    StartLostMode();
    SearchTheDisk();
    CDeviceSelectView& rows = PartitionRows();
    ASSERT_EQ(rows.GetRowCount(), 1);
    const auto* whole = static_cast<const FoundPartition*>(rows.GetRowData(0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->start, 0u);
    // 8 * 2048 = 16384 sectors, which is 8 MiB at 512 bytes each: the partition covers the disk to
    // its last sector.
    EXPECT_EQ(whole->sectors, 8u * 2048);
    EXPECT_EQ(whole->fileSystemType, static_cast<uint32_t>(kFsRaw));
    EXPECT_NE(rows.Row(0).cells[0].text.find(" - RAW"), std::string::npos) << rows.Row(0).cells[0].text;

    // Nothing at all on it: the page stays with the RAW message.
    rows.SelectRow(0);
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Velta Recovery can not find any files on this device.");
    EXPECT_NE(Log().find("Did not find any RAWfiles"), std::string::npos);
    EXPECT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect);

    // Next without a row.
    rows.ClearSelection();
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Please choose a partition to recover.");

    // Full Scan clears the selection and makes Next scan the whole disk; selecting a row clears it again.
    auto* lost = CLostRecoveryPartitionDeviceSelectController::GetInstance();
    auto* page = static_cast<CLostRecoveryPartitionDeviceSelectPage*>(Sheet().Page(kPageLostPartitionSelect));
    // A row is selected first, so that its loss shows that the Full Scan command cleared it.
    rows.SelectRow(0);
    page->SendCommand(CLostRecoveryPartitionDeviceSelectPage::kFullScan);
    EXPECT_TRUE(lost->FullScan());
    EXPECT_TRUE(page->FullScanBox().isChecked());
    EXPECT_LT(rows.GetSelectedRow(), 0);
    // The log already holds lines of the earlier search, so only text from this size on counts as
    // coming from the full scan.
    const size_t before = Log().size();
    messages.clear();
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_NE(Log().find("Intelligent searching disk device - ", before), std::string::npos) << Log().substr(before);
    // The list was emptied before the click and must hold exactly this one message: with Full Scan
    // on, Next does not ask for a partition although no row is selected.
    EXPECT_EQ(messages, std::vector<std::string>{"Velta Recovery can not find any files on this device."});
    // Sent by hand to run what a change of selection runs. The controller's flag and the check box
    // have to fall together.
    emit page->DeviceTable().selectionChanged();
    EXPECT_FALSE(lost->FullScan());
    EXPECT_FALSE(page->FullScanBox().isChecked());

    // Home clears Full Scan.
    CLostRecoveryPartitionDeviceSelectController::GetInstance()->SetFullScan(true);
    Click(SheetItem(CWizardSheet::kHome));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    EXPECT_FALSE(CLostRecoveryPartitionDeviceSelectController::GetInstance()->FullScan());
    EXPECT_TRUE(CLostRecoveryPartitionDeviceSelectController::GetInstance()->FoundPartitions().empty());
}

// Loads the session from the page of another mode, so the state file itself has to bring the
// wizard to the found partitions and switch the mode.
TEST_F(LostFlow, LoadSessionOfALostStateFromTheDeepScanPage) {
    Start(disks + "/lost.img");
    StartLostMode();
    SearchTheDisk();
    std::vector<std::string> names;
    for (int i = 0; i < PartitionRows().GetRowCount(); ++i) names.push_back(PartitionRows().Row(i).cells[0].text);
    ASSERT_EQ(names.size(), 2u);
    const std::string session = folder + "/SaveScan/lost-session.rdf";
    fs::create_directories(folder + "/SaveScan");
    // Copied before Home is clicked, while the temporary file still holds the state of the search.
    fs::copy_file(Temp(), session, fs::copy_options::overwrite_existing);

    Click(SheetItem(CWizardSheet::kHome));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    chooser->answers.push_back(session);
    Click(SheetItem(CWizardSheet::kLoadSession));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
    std::vector<std::string> restored;
    for (int i = 0; i < PartitionRows().GetRowCount(); ++i) restored.push_back(PartitionRows().Row(i).cells[0].text);
    EXPECT_EQ(restored, names);
    const std::string log = Log();
    // Searched from the end, so the line that completes the restore is looked for after the latest
    // start of one.
    const size_t restoring = log.rfind("Restoring last recovery...");
    ASSERT_NE(restoring, std::string::npos);
    EXPECT_NE(log.find("Completely restore last recovery.", restoring), std::string::npos);
    EXPECT_EQ(CRecoveryModeSelectController::GetInstance()->GetMode(), kModeLost);
    // The restored partitions read the disk: the NTFS one still opens to its files.
    OpenPartition(" - NTFS");
    EXPECT_NE(FileOnPage("data.bin"), nullptr);
}

TEST_F(LostFlow, OneFileFromTheListMenuIsSavedWhereTheUserSaidAndACancelLeavesNothing) {
    Start(disks + "/lost.img");
    StartLostMode();
    SearchTheDisk();
    OpenPartition(" - NTFS");
    CFileNode* data = FileOnPage("data.bin");
    ASSERT_NE(data, nullptr);
    CFileListCtrl& list = Sheet().FilePage().FileList();
    ASSERT_TRUE(list.SelectFileNode(data));

    // Nothing selected to choose: cancelled Save As does nothing.
    const std::string target = folder + "/one/data copy.bin";
    fs::create_directories(folder + "/one");
    // Sends the page the command the menu entry stands for, without opening the menu. The queue is
    // empty here, so Save As comes back cancelled.
    emit list.commandForPage(CFileListCtrl::kMenuRecover);
    ASSERT_EQ(chooser->initialNames, std::vector<std::string>{"data.bin"});
    // Compared from the first bar on, which leaves the description before it open. The assertion
    // above has made sure that a question was recorded.
    EXPECT_EQ(chooser->filters.back().substr(chooser->filters.back().find('|')), "|*.bin|All Files (*.*)|*.*||");
    EXPECT_TRUE(fs::is_empty(folder + "/one"));

    chooser->answers.push_back(target);
    emit list.commandForPage(CFileListCtrl::kMenuRecover);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(Sha256File(target), files["data.bin"].second);
    EXPECT_EQ(messages.back(), "Recover Complete!");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder + "/one")) ++entries;
    EXPECT_EQ(entries, 1u) << "no partial file is left beside it";

    // Abort while the copy waits at its first read: neither the new file nor a partial one stays, and a file of
    // the user's at the chosen path is not touched.
    const std::string kept = folder + "/one/kept.bin";
    WriteFileBytes(kept, "the user's own file");
    // Wraps the device the file page reads from. It lives on this stack, which is enough because
    // the copy has ended when the call below returns.
    GatedDevice gated(CFileSelectController::GetInstance()->GetSelectedStorageDevice());
    QTimer abort;
    abort.setInterval(5);
    // The call below blocks while its box is open, so only a timer run by that box's event loop
    // can press Cancel. It tries again after 5 ms until a read is waiting and the box is visible.
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (!gated.reading) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CRBClickRecoverFileDlg*>(w); dlg != nullptr && dlg->isVisible()) {
                // Cancel goes in before the gate opens. The other way round, the held read could
                // return and the copy finish before it learned of the abort.
                dlg->SendCommand(velta::ui::IDCANCEL);
                abort.stop();
                gated.OpenGate();
            }
        }
    });
    abort.start();
    EXPECT_FALSE(CopyFileToChosenPath(frame.get(), &gated, data, kept));
    EXPECT_EQ(ReadFileBytes(kept), "the user's own file");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder + "/one")) left.push_back(e.path().filename().string());
    // Directory entries come in no fixed order, so they are sorted before the comparison with the
    // two names expected.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data copy.bin", "kept.bin"}));
}

// The checks before one file is copied: the space free to the user decides (a file system that cannot say counts
// as full, except for an empty file), and an encrypted file needs an NTFS target.
TEST(SingleFileTarget, SpaceAndEncryptionRefusals) {
    std::vector<std::string> messages;
    // The hook holds a reference to a local list, so it has to be removed before the test returns.
    velta::ui::SetMessageBoxHook([&](const velta::ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return velta::ui::IDOK;
    });
    // Makes a reader that ignores the path it is given and answers with fixed values, so no real
    // file system decides the outcome.
    const auto reader = [](int error, uint64_t free, const char* type) -> TargetFileSystemReader {
        return [error, free, type](const std::string&) {
            TargetFileSystem t;
            t.error = error;
            t.availableBytes = free;
            t.mountType = type;
            return t;
        };
    };
    const auto file = [](int64_t size, uint16_t attributes) {
        FileTreeHandle<CFileNode> node(CreateFileNode());
        auto* p = new CRAWFileProperties;
        p->SetName("f.bin");
        p->SetFileSize(size);
        p->SetAttributes(attributes);
        node->SetProperties(p);
        return node;
    };
    const std::string space = "Not enough space available, please select another drive.";
    const std::string ntfs = "Encrypted file must be recovered on the NTFS partition, please select another drive.";
    // The second and third rows stand on either side of the limit: 149999 free bytes refuse a file
    // of 150000, and 150000 accept it. The last two differ only in the mount type, so that alone
    // decides for the encrypted file.
    const struct {
        int64_t size;
        uint16_t attributes;
        int error;
        uint64_t free;
        const char* type;
        bool accepted;
        std::string message;
    } cases[] = {
        {150000, 0, EIO, 0, "ext4", false, space},
        {150000, 0, 0, 149999, "ext4", false, space},
        {150000, 0, 0, 150000, "ext4", true, ""},
        {0, 0, EIO, 0, "ext4", true, ""},
        {10, kAttrEncrypted, 0, 1000, "ext4", false, ntfs},
        {10, kAttrEncrypted, 0, 1000, "ntfs3", true, ""},
    };
    CMessageBoxDlg box;
    for (const auto& c : cases) {
        messages.clear();
        const auto node = file(c.size, c.attributes);
        EXPECT_EQ(AcceptSingleFileTarget(box, node.get(), "/tmp/out/f.bin", SelectedDevice{}, reader(c.error, c.free, c.type)),
                  c.accepted) << c.size << " " << c.free << " " << c.type;
        // Checks the number of messages too: an accepted target must show none, a refused one
        // exactly one.
        EXPECT_EQ(messages, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.size;
    }
    velta::ui::SetMessageBoxHook(nullptr);
}

// A disk's volumes become found partitions once each, labelled with their drive letter and volume label; the
// same volumes again add nothing.
TEST(LostPartitions, ExistingVolumesOfADiskOnceEach) {
    std::string why;
    const std::string disks = CachedFixture("make-partitioned-disks.sh", "", "partitioned", why);
    ASSERT_FALSE(disks.empty()) << why;
    // Has to be set before the lists are collected below, as it names the image that is to appear
    // as the only disk.
    setenv("VELTA_DISK_IMAGES", (disks + "/mbr.img").c_str(), 1);
    velta::SetDiskBackend(nullptr);
    {
        CDeviceListHolder lists;
        ASSERT_TRUE(lists.Collect());
        ASSERT_EQ(lists.disks.size(), 1u);
        DiskListItem entry;
        entry.device = lists.disks[0];
        entry.disk = lists.disks[0];
        FoundPartitionList found;
        CLostRecoveryDiskDeviceSelectController::AddExistingVolumePartitions(found, lists.volumes, entry);
        std::vector<std::pair<std::string, uint64_t>> got;
        for (const FoundPartitionPtr& p : found) {
            got.emplace_back(p->label, p->start);
            ASSERT_NE(p->partitionDevice, nullptr);
            // The device made for each partition must span exactly its sectors, not the whole
            // disk.
            EXPECT_EQ(p->partitionDevice->GetTotalSectors(), p->sectors);
        }
        EXPECT_EQ(got, (std::vector<std::pair<std::string, uint64_t>>{
                           {"C : MBRFAT16 ", 2048}, {"D : MBRNTFS ", 34816}, {"E : MBRFAT32 ", 69632}, {"F : MBREXT2 ", 153600}}));
        // Runs on the list filled above, so each volume meets its own entry and the count must
        // stay at 4.
        CLostRecoveryDiskDeviceSelectController::AddExistingVolumePartitions(found, lists.volumes, entry);
        EXPECT_EQ(found.size(), 4u);
        // An image entry has no disk number: nothing is taken for it.
        FoundPartitionList none;
        DiskListItem image;
        image.kind = kDiskEntryImage;
        image.device = lists.disks[0];
        CLostRecoveryDiskDeviceSelectController::AddExistingVolumePartitions(none, lists.volumes, image);
        EXPECT_TRUE(none.empty());
        found.clear();
    }
    unsetenv("VELTA_DISK_IMAGES");
    velta::SetDiskBackend(nullptr);
}

}  // namespace
