// The lost-partition search progress as the search's callback: the bar and the done count, the clock of timer
// ticks and its remaining time, the cancel question and its answers, keys while running, the ownership of the
// found partitions and their windows, a failed timer, and the real search over a disk whose table is gone.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "ProgressTestSupport.h"
#include "app/dialogs/CLostPartitionSearchingDialog.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Seams.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::FakeClock;
using velta::test::ScriptedBoxes;
using Dlg = CLostPartitionSearchingDialog;

namespace {

// A partition window that counts its own deletion.
class CountingWindow : public CBasicPartitionDevice {
public:
    // The first base argument is null because the tests ask such a window only for its start
    // sector and count its deletion; nothing is read through it.
    CountingWindow(uint64_t start, std::atomic<int>& deleted) : CBasicPartitionDevice(nullptr, start, 100), m_deleted(deleted) {}
    ~CountingWindow() override { ++m_deleted; }

private:
    // Refers to the test's own counter, so the counter has to be declared before whatever may
    // still delete a window: the dialog or the vector of records.
    std::atomic<int>& m_deleted;
};

// The sector count is derived from the start, so a record that mixes up two hits shows: start 63
// gives 1063 sectors. strncpy fills the label with zeros up to its last byte but one, which lets a
// test compare the whole field and not just the text.
FoundPartition Record(uint64_t start, uint32_t type, const char* label, CBasicPartitionDevice* window) {
    FoundPartition p;
    p.start = start;
    p.sectors = 1000 + start;
    p.fileSystemType = type;
    std::strncpy(p.label, label, sizeof p.label - 1);
    p.partitionDevice = window;
    return p;
}

// A fake search on a worker: a range, a step each cylinder, and three hits whose windows count their deletion.
void ReportThree(Dlg& dlg, std::atomic<int>& deleted) {
    // The lambda works on the caller's dialog by reference and the tests read the counts right
    // after this call, so both rely on the worker being finished when it returns.
    WaitForWorker([&] {
        dlg.SetRange(0, 10);
        dlg.SetStep(1);
        // These records die with the lambda, yet the tests read them later through the dialog, so
        // AddFoundPartition has to keep copies. The windows are on the heap and outlive the
        // lambda; the dialog owns them until a caller takes them.
        const FoundPartition hits[] = {Record(63, kFsFat32, "LOSTFAT", new CountingWindow(63, deleted)),
                                       Record(98378, kFsNtfs, "LostNTFS", new CountingWindow(98378, deleted)),
                                       Record(192780, kFsExt2, "", new CountingWindow(192780, deleted))};
        // The hits come in during the first three of ten steps, so the search goes on for seven
        // steps after the last one.
        for (int j = 0; j < 10; ++j) {
            dlg.StepIt();
            dlg.PumpMessages();
            if (j < 3) dlg.AddFoundPartition(&hits[j]);
        }
    });
}

// The vector outlives the dialog on purpose. The inner block destroys the dialog while the copies
// live on, and the counter then tells which of the two deleted the windows.
TEST(LostPartitionSearchingDialog, ThePartitionsAndTheirWindowsGoToTheCallerAndTheDialogFreesOnlyItsRecords) {
    std::atomic<int> deleted{0};
    std::vector<FoundPartitionPtr> found;
    // Plain copies that own nothing. Their window pointers are valid only until found is cleared,
    // so the checks through them come before that.
    std::vector<FoundPartition> reported;
    {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create());
        ReportThree(dlg, deleted);
        EXPECT_EQ(dlg.FoundCount(), 3u);
        dlg.CopyFoundPartitions(found);
        ASSERT_EQ(found.size(), 3u);
        for (const FoundPartitionPtr& p : found) reported.push_back(*p);
    }
    EXPECT_EQ(deleted.load(), 0);  // the windows now belong to the copies
    const char* labels[] = {"LOSTFAT", "LostNTFS", ""};
    const uint32_t types[] = {kFsFat32, kFsNtfs, kFsExt2};
    const uint64_t starts[] = {63, 98378, 192780};
    for (size_t i = 0; i < 3; ++i) {
        // Zeroed over its full length, because the comparison below covers the bytes after the
        // text as well; leftovers behind a short label would fail it.
        char label[FoundPartition::kLabelBytes] = {};
        std::strncpy(label, labels[i], sizeof label - 1);
        EXPECT_EQ(reported[i].start, starts[i]) << i;
        EXPECT_EQ(reported[i].sectors, 1000 + starts[i]) << i;
        EXPECT_EQ(reported[i].fileSystemType, types[i]) << i;
        EXPECT_EQ(std::memcmp(reported[i].label, label, sizeof label), 0) << i;
        ASSERT_NE(reported[i].partitionDevice, nullptr) << i;
        EXPECT_EQ(reported[i].partitionDevice->GetStartSector(), starts[i]) << i;
    }
    // Drops the last owner of the windows. Exactly 3 means that each was deleted once, and none
    // earlier by the dialog.
    found.clear();
    EXPECT_EQ(deleted.load(), 3);
}

// Two dialogs in turn: the first is destroyed without anyone taking its partitions, the second is
// asked for them twice.
TEST(LostPartitionSearchingDialog, WindowsNeverHandedOverGoWithTheDialogAndAreHandedOverOnce) {
    std::atomic<int> deleted{0};
    {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create());
        ReportThree(dlg, deleted);
    }
    EXPECT_EQ(deleted.load(), 3);  // nobody took them: no leak

    // The windows of the first dialog are gone by now, so the counter can start again from zero
    // for the second.
    deleted = 0;
    std::vector<FoundPartitionPtr> first, second;
    {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create());
        ReportThree(dlg, deleted);
        dlg.CopyFoundPartitions(first);
        dlg.CopyFoundPartitions(second);
    }
    // The second copy still gets all three records with their values; only the window pointers are
    // null, as ownership went out with the first copy.
    ASSERT_EQ(second.size(), 3u);
    for (const FoundPartitionPtr& p : second) EXPECT_EQ(p->partitionDevice, nullptr);
    EXPECT_EQ(second[1]->start, 98378u);
    // The second vector is cleared first, while the first still holds the windows. A count above
    // zero here would show that both believed they owned them.
    second.clear();
    EXPECT_EQ(deleted.load(), 0);  // a second owner would have freed them twice
    first.clear();
    EXPECT_EQ(deleted.load(), 3);
}

TEST(LostPartitionSearchingDialog, AnEmptySearchCopiesNothing) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create());
    // No SetStep call here: a search may step straight after setting the range. The null record is
    // passed over and must not raise the count.
    WaitForWorker([&] {
        dlg.SetRange(0, 4);
        for (int j = 0; j < 4; ++j) dlg.StepIt();
        dlg.AddFoundPartition(nullptr);
    });
    std::vector<FoundPartitionPtr> found;
    dlg.CopyFoundPartitions(found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(dlg.FoundCount(), 0u);
}

// The done count and the bar position are separate. Every StepIt or DeltaPos adds one to the
// count, while the bar moves by the step size and can also be placed directly.
TEST(LostPartitionSearchingDialog, StepsAndDeltasCountOneEachAndTheBarStaysInItsRange) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create());
    WaitForWorker([&] {
        dlg.SetRange(0, 20);
        dlg.SetStep(1);
        for (int j = 0; j < 5; ++j) dlg.StepIt();
        dlg.DeltaPos(1000);  // one step whatever the argument
        dlg.DeltaPos(0);
    });
    // Handles what the worker's calls may have left in the event queue before the bar is read.
    // Five StepIt and two DeltaPos calls make 7.
    QApplication::processEvents();
    EXPECT_EQ(dlg.DoneCount(), 7u);
    EXPECT_EQ(dlg.Bar().GetPos(), 7);
    // Placing the bar leaves the count alone, and a step of 5 still counts as one: the bar goes
    // from 12 to 17, the count from 7 to 8.
    dlg.SetPos(12);
    EXPECT_EQ(dlg.Bar().GetPos(), 12);
    dlg.SetStep(5);
    dlg.StepIt();
    EXPECT_EQ(dlg.Bar().GetPos(), 17);
    EXPECT_EQ(dlg.DoneCount(), 8u);

    // A range past 32 bits stands at the bar's largest value instead of its low 32 bits (which would be 3).
    dlg.SetRange(0, (uint64_t{1} << 32) + 3);
    // Both start at -1, which is neither expected value, so a GetRange that wrote nothing would be
    // noticed.
    int lower = -1, upper = -1;
    dlg.Bar().GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, INT_MAX);
    // A position is limited in the same way as the range: 2^40 ends at INT_MAX, where its low 32
    // bits alone would give 0.
    dlg.SetPos(uint64_t{1} << 40);
    EXPECT_EQ(dlg.Bar().GetPos(), INT_MAX);
    EXPECT_EQ(dlg.Bar().BarColor(), RGB(97, 185, 228));
    EXPECT_EQ(dlg.Bar().BkColor(), RGB(242, 247, 250));
}

// Each OnClockTick stands for 300 ms. The remaining time is worked out from the steps done and the
// ticks so far, and only once more than five seconds have been counted.
TEST(LostPartitionSearchingDialog, TheRemainingTimeWaitsFiveSecondsOfTicks) {
    FakeClock clock;
    Dlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Before the range the clock counts from the window's creation.
    for (int i = 0; i < 4; ++i) dlg.OnClockTick();
    // Four ticks make 1200 ms, and the display drops the fraction of a second.
    EXPECT_EQ(dlg.GetItemText(Dlg::kElapsed), "00:00:01");
    // Setting the range starts the clock again, so the 1200 ms counted before it do not enter the
    // estimate.
    dlg.SetRange(0, 100);
    EXPECT_EQ(dlg.GetItemText(Dlg::kElapsed), "00:00:00");
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "Calculating...");
    for (int j = 0; j < 10; ++j) dlg.StepIt();
    clock.Advance(60000);  // wall time does not count: the clock is the timer's ticks
    // 16 ticks are 4800 ms, just under the limit, so there is no estimate yet although ten steps
    // are done.
    for (int i = 0; i < 16; ++i) dlg.OnClockTick();
    EXPECT_EQ(dlg.GetItemText(Dlg::kElapsed), "00:00:04");
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "Calculating...");
    dlg.OnClockTick();  // 5100 ms, 10 of 100 done: 90 x 5100 / 10 / 1000 = 45, plus one
    EXPECT_EQ(dlg.GetItemText(Dlg::kElapsed), "00:00:05");
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "00:00:46");
    // Now 100 of 100 are done: nothing is left, and the one second that is added to every estimate
    // remains.
    for (int j = 0; j < 90; ++j) dlg.StepIt();
    dlg.OnClockTick();
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "00:00:01");
    dlg.StepIt();  // past the range end: no wrap to a huge time
    dlg.OnClockTick();
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "00:00:01");

    // Nothing done yet after five seconds still reads "Calculating...".
    Dlg idle;
    ASSERT_TRUE(idle.Create());
    idle.SetRange(0, 100);
    // 20 ticks are 6000 ms, past the limit, but with no step done there is nothing to divide by,
    // so the text has to stay.
    for (int i = 0; i < 20; ++i) idle.OnClockTick();
    EXPECT_EQ(idle.GetItemText(Dlg::kRemaining), "Calculating...");
}

TEST(LostPartitionSearchingDialog, TheRemainingTimeStandsStillWhileTheQuestionIsOpen) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetRange(0, 100);
    for (int j = 0; j < 10; ++j) dlg.StepIt();
    // 17 ticks are 5100 ms, the first tick at which an estimate appears; with 10 of 100 done it is
    // the 46 seconds of the test above.
    for (int i = 0; i < 17; ++i) dlg.OnClockTick();
    ASSERT_EQ(dlg.GetItemText(Dlg::kRemaining), "00:00:46");
    std::vector<std::string> seen;
    int asked = 0;
    // The hook runs inside the SendCommand call below, in place of the question. Whatever it does
    // therefore happens while the question counts as open.
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        ++asked;
        EXPECT_EQ(r.text, "Are you sure to stop searching?");
        EXPECT_EQ(r.icon, MB_QUESTION_ICON);
        EXPECT_EQ(r.buttons, MB_BUTTON_YES | MB_BUTTON_NO);
        // These steps are counted although the display stands still: 30 are done afterwards, and
        // the first estimate after the question uses them.
        for (int j = 0; j < 20; ++j) dlg.StepIt();
        for (int i = 0; i < 10; ++i) {
            dlg.OnClockTick();
            seen.push_back(dlg.GetItemText(Dlg::kRemaining));
        }
        // Sent from within the question. If the dialog asked again, this hook would be entered a
        // second time and the count of questions would pass 1.
        dlg.SendCommand(IDCANCEL);  // a click meanwhile asks nothing more
        return IDCANCEL;
    });
    dlg.SendCommand(IDCANCEL);
    // The hook refers to locals of this test, so it is taken out before the checks, any of which
    // may leave the function.
    SetMessageBoxHook({});
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(seen.size(), 10u);
    for (const std::string& text : seen) EXPECT_EQ(text, "00:00:46");
    // 17 ticks before the question and 10 during it make 27, or 8100 ms.
    EXPECT_EQ(dlg.GetItemText(Dlg::kElapsed), "00:00:08");  // the elapsed time goes on
    dlg.OnClockTick();  // after No it moves again: 70 x 8400 / 30 / 1000 = 19, plus one
    EXPECT_EQ(dlg.GetItemText(Dlg::kRemaining), "00:00:20");
    EXPECT_FALSE(dlg.IsCancelled());
}

// IDCANCEL is the answer No and IDOK is Yes. The same dialog gets No first and must be unchanged,
// then Yes.
TEST(LostPartitionSearchingDialog, OnlyYesCancelsAndFromThenOnNothingPumpsNorAsks) {
    ScriptedBoxes boxes(IDCANCEL);
    Dlg dlg;
    int pumped = 0;
    // Replaces the message pump with a counter, so the test can tell a PumpMessages call that
    // pumps from one that returns without doing so.
    dlg.SetPump([&] { ++pumped; });
    ASSERT_TRUE(dlg.Create());
    const std::string title = dlg.windowTitle().toStdString();
    dlg.SendCommand(IDCANCEL);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Are you sure to stop searching?");
    EXPECT_EQ(boxes.Asked()[0].title, "");
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.Item(IDCANCEL)->isEnabled());
    EXPECT_EQ(dlg.windowTitle().toStdString(), title);
    dlg.PumpMessages();
    EXPECT_EQ(pumped, 1);

    boxes.Answer(IDOK);
    dlg.SendCommand(IDCANCEL);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.Item(IDCANCEL)->isEnabled());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Cancelling...");
    // All start as false, so a worker that never ran could not pass for one that saw the cancel.
    bool answers[3] = {};
    WaitForWorker([&] {
        for (bool& a : answers) {
            a = dlg.IsCancelled();
            dlg.PumpMessages();
        }
    });
    for (bool a : answers) EXPECT_TRUE(a);
    // Still 1 after three more PumpMessages calls from the worker: a confirmed cancel stops the
    // pumping.
    EXPECT_EQ(pumped, 1);
    dlg.SendCommand(IDCANCEL);  // a second click after a confirmed cancel does nothing
    EXPECT_EQ(boxes.Asked().size(), 2u);
}

TEST(LostPartitionSearchingDialog, EnterAndEscapeNeitherCloseNorCancelARunningSearch) {
    ScriptedBoxes boxes(IDOK);
    Dlg dlg;
    ASSERT_TRUE(dlg.Create());
    std::atomic<bool> release{false};
    // Queued now and run when this thread handles events while it waits for the worker, so the
    // keys arrive in the middle of the search.
    QTimer::singleShot(0, &dlg, [&] {
        for (auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&dlg, key);
            // The button gets each key as well, since a button with the focus could take it as a
            // click, which the dialog alone would not show.
            QTest::keyClick(dlg.Item(IDCANCEL), key);
        }
        // Set after the last key only: the worker loops until then, so no key can arrive after the
        // search has ended.
        release = true;
    });
    WaitForWorker([&] {
        dlg.SetRange(0, 1000);
        while (!release.load()) {
            dlg.StepIt();
            dlg.PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The scripted answer is Yes, so a key that reached the question would have cancelled the
    // search as well as left an entry here.
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsCancelled());
}

// Notes whether the main window was locked while the search ran.
class LockNotingDialog : public Dlg {
public:
    bool lockedDuringSearch = false;

protected:
    // Run reaches the search through this virtual method, so the lock is noted at the moment the
    // search is about to start and the real search follows.
    bool RunSearch(LostPartitionSearcher* search) override {
        lockedDuringSearch = MainWindowLock::IsLocked();
        return Dlg::RunSearch(search);
    }
};

TEST(LostPartitionSearchingDialog, AFailedTimerWarnsAndTheSearchStillRunsBehindAShownWindow) {
    ScriptedBoxes boxes(IDOK);
    QWidget main;
    SetMainWnd(&main);
    main.show();
    // A switch shared by all dialogs; it is set back right after Run so that later tests get a
    // working timer.
    DialogBase::SetTimerFailureForTests(true);
    // 16065 sectors are one cylinder of 255 heads with 63 sectors each. Three of them are 48195
    // sectors, about 23.5 MiB, so the MiB boundaries 0 to 23 lie on the disk, 24 in all.
    MemoryDevice disk(3 * 16065);
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddAlgorithms(255);
    bool shownDuringSearch = false;
    class Shown : public LockNotingDialog {
    public:
        // Has to be set before Run, because RunSearch writes through it without a check.
        bool* shown = nullptr;

    protected:
        bool RunSearch(LostPartitionSearcher* s) override {
            *shown = isVisible() && IsCreated();
            // Goes through the class between, not straight to the dialog, so that the lock is
            // noted too before the search runs.
            return LockNotingDialog::RunSearch(s);
        }
    } dlg;
    dlg.shown = &shownDuringSearch;
    EXPECT_TRUE(dlg.Run(&search));
    DialogBase::SetTimerFailureForTests(false);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Warning! Failed to set the timer!");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_INFORMATION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_OK);
    EXPECT_TRUE(shownDuringSearch);
    EXPECT_TRUE(dlg.lockedDuringSearch);
    EXPECT_TRUE(search.IsDone());
    EXPECT_EQ(dlg.DoneCount(), 3u + 24u) << "three cylinders and 24 MiB boundaries";
    EXPECT_FALSE(MainWindowLock::IsLocked());
    // The main window is a local of this test, so the global pointer is cleared before it goes.
    SetMainWnd(nullptr);
}

// The disk of the storage tests: FAT32, NTFS and Ext2 at cylinder starts, the MBR zeroed.
std::string LostDisk() {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-lost-partitions-disk.sh", "", "lost-partitions.img", why);
    // A fatal ASSERT cannot be used in a function that returns a value, so each caller checks for
    // an empty path itself before it goes on.
    EXPECT_FALSE(image.empty()) << why;
    return image;
}

// A search with all it needs. The search is given the addresses of the other members, so an object
// of this type must stay where it is and not be copied.
struct DiskSearch {
    explicit DiskSearch(const std::string& image) : disk(image.c_str()) {
        search.SetDevice(&disk);
        search.AddController(&fat);
        search.AddController(&ntfs);
        search.AddController(&ext2);
        // Comes after the disk is opened by the initialiser, as the tracks per cylinder are asked
        // of the disk. The tests check afterwards that it did open.
        search.AddAlgorithms(TracksPerCylinderOf(&disk));
    }
    // Members are destroyed in reverse order, so the search goes first and the disk and
    // controllers it points to go after it.
    CImageFileDevice disk;
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    CPartitionEXT2SearchController ext2;
    LostPartitionSearcher search;
};

TEST(LostPartitionSearchingDialog, TheRealSearchHandsItsThreePartitionsToTheOwner) {
    const std::string image = LostDisk();
    ASSERT_FALSE(image.empty());
    QWidget main;
    SetMainWnd(&main);
    main.show();
    std::vector<FoundPartitionPtr> found;
    DiskSearch run(image);
    ASSERT_TRUE(run.disk.IsOpen());
    {
        // The dialog lives only in this block; the partitions are checked after it is gone.
        LockNotingDialog dlg;
        EXPECT_TRUE(dlg.Run(&run.search));
        EXPECT_TRUE(dlg.lockedDuringSearch);
        EXPECT_FALSE(MainWindowLock::IsLocked());
        EXPECT_TRUE(main.isEnabled());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(run.search.IsDone());
        // 128 MiB: 16 cylinders of 255 heads and 128 MiB boundaries, each stepped once.
        int lower = -1, upper = -1;
        dlg.Bar().GetRange(lower, upper);
        // 128 MiB are 262144 sectors, a little over 16 cylinders of 16065; the incomplete last
        // cylinder is not counted, which gives 144 steps.
        EXPECT_EQ(upper, 16 + 128);
        EXPECT_EQ(dlg.Bar().GetPos(), 16 + 128);
        EXPECT_EQ(dlg.DoneCount(), 16u + 128u);
        dlg.CopyFoundPartitions(found);
    }
    SetMainWnd(nullptr);
    const auto layout = velta::test::ReadManifest(image + ".layout");
    ASSERT_EQ(layout.size(), 3u);
    ASSERT_EQ(found.size(), 3u);
    // The layout is compared entry by entry in ascending order of start, while the search hands
    // over partitions in the order it came upon them.
    std::sort(found.begin(), found.end(), [](const FoundPartitionPtr& a, const FoundPartitionPtr& b) { return a->start < b->start; });
    for (size_t i = 0; i < 3; ++i) {
        const FoundPartition& p = *found[i];
        // Each layout entry holds type, start, sector count and label as text, so the numbers are
        // turned into text for the comparison.
        EXPECT_EQ(std::to_string(p.fileSystemType), layout[i][0]) << i;
        EXPECT_EQ(std::to_string(p.start), layout[i][1]) << i;
        EXPECT_EQ(std::to_string(p.sectors), layout[i][2]) << i;
        EXPECT_EQ(std::string(p.label), layout[i][3]) << i;
        // The window the owner got reads the partition on the disk.
        ASSERT_NE(p.partitionDevice, nullptr) << i;
        uint8_t viaWindow[512] = {}, viaDisk[512] = {};
        // Sector 0 of the window is sector p.start of the disk. Both reads are asserted, since two
        // buffers left at zero would compare equal.
        ASSERT_TRUE(p.partitionDevice->ReadSectors(viaWindow, 0, 1)) << i;
        ASSERT_TRUE(run.disk.ReadSectors(viaDisk, p.start, 1)) << i;
        EXPECT_EQ(std::memcmp(viaWindow, viaDisk, 512), 0) << i;
    }
}

// Confirms a cancel from the window thread as soon as the first partition comes in.
class CancelAtFirstHit : public Dlg {
public:
    // The base method stores the record first, so the count checked next already includes this
    // partition and the cancelled search still hands it over.
    void AddFoundPartition(const FoundPartition* found) override {
        Dlg::AddFoundPartition(found);
        if (FoundCount() != 1) return;
        // Called on the search's worker, so the click is queued to the window thread. The worker
        // then waits for the cancel, which keeps the search from taking another step before it;
        // with an answer other than Yes this wait would not end.
        QMetaObject::invokeMethod(this, [this] { SendCommand(IDCANCEL); }, Qt::QueuedConnection);
        while (!IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST(LostPartitionSearchingDialog, ACancelConfirmedDuringTheSearchEndsItAtTheNextCylinder) {
    const std::string image = LostDisk();
    ASSERT_FALSE(image.empty());
    ScriptedBoxes boxes(IDOK);
    DiskSearch run(image);
    ASSERT_TRUE(run.disk.IsOpen());
    std::vector<FoundPartitionPtr> found;
    CancelAtFirstHit dlg;
    // A cancelled search also counts as run to its end: Run returns true and the search reports
    // that it is done.
    EXPECT_TRUE(dlg.Run(&run.search));
    EXPECT_TRUE(run.search.IsDone());
    EXPECT_EQ(boxes.Asked().size(), 1u);
    // The FAT32 volume lies 63 sectors into cylinder 0; the walk stops before cylinder 1.
    EXPECT_EQ(dlg.DoneCount(), 1u);
    dlg.CopyFoundPartitions(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->start, 63u);
    EXPECT_EQ(found[0]->fileSystemType, static_cast<uint32_t>(kFsFat32));
    EXPECT_FALSE(MainWindowLock::IsLocked());
}

}  // namespace
