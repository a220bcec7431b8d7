// The deep-search progress as the search's callback: scale, throttles, estimate, elapsed ticks, counters, folding,
// the cancel question, a failed timer, and a real pass over a small FAT image with a cancel confirmed during it.
#include <QApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ProgressTestSupport.h"
#include "app/dialogs/CIntelligentSearchingDialog.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/search/CIntelligentSearchController.h"
#include "platform/Log.h"
#include "platform/ui/MainWindow.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::FakeClock;
using velta::test::ScriptedBoxes;
namespace ids = velta::res::intelligent_search;

namespace {

// Runs the deep-search dialog on a fake clock, first by calling its progress methods directly and
// then through a search controller reading a small disk image. The dialog drops updates that come
// too soon after the last one shown, so tests advance the clock between calls. In the image tests
// the search calls a counting searcher block by block, and the counters travel back through the
// dialog. Cancelling goes the other way: the dialog sets a flag and the search stops on it.
class IntelligentSearchingDialog : public ::testing::Test {
protected:
    // The throttle times are shared by all dialogs of the class, so a time left by one test would
    // swallow the first updates of the next.
    void SetUp() override { CIntelligentSearchingDialog::ResetThrottlesForTests(); }
    FakeClock clock;
};

TEST_F(IntelligentSearchingDialog, TheScaleKeepsTheBarAtMost1000Steps) {
    // The scale is the smallest power of ten that brings the last value to 1000 steps or fewer.
    // 1001 needs 10 and gives 100 steps, while 10001 / 10 rounds down to 1000 and still fits.
    const std::pair<uint64_t, uint64_t> cases[] = {{1000, 1}, {1001, 10}, {10001, 10}, {1000000, 1000}};
    for (const auto& [last, scale] : cases) {
        CIntelligentSearchingDialog dlg;
        dlg.Create();
        dlg.SetRange(0, last);
        EXPECT_EQ(dlg.Scale(), scale) << last;
        int lower = -1, upper = -1;
        dlg.ItemAs<ProgressCtrl>(ids::kProgress)->GetRange(lower, upper);
        EXPECT_EQ(upper, static_cast<int>(last / scale)) << last;
    }
}

TEST_F(IntelligentSearchingDialog, TheEstimateWaitsForItsFirstValueAndThrottles) {
    CIntelligentSearchingDialog dlg;
    dlg.Create();
    dlg.SetRange(0, 100);
    EXPECT_EQ(dlg.GetItemText(ids::kRemaining), "Calculating...");
    dlg.SetProgress(10);  // the very first call only takes the time
    EXPECT_EQ(dlg.ItemAs<ProgressCtrl>(ids::kProgress)->GetPos(), 0);
    clock.Advance(301);
    // This call is due, but nothing is done yet, so there is no speed to estimate from.
    dlg.SetProgress(0);
    EXPECT_EQ(dlg.GetItemText(ids::kRemaining), "Calculating...");
    clock.Advance(300);  // exactly 300 ms is not yet due
    dlg.SetProgress(50);
    EXPECT_EQ(dlg.ItemAs<ProgressCtrl>(ids::kProgress)->GetPos(), 0);
    clock.Advance(4399);  // 5000 ms since the range: half done, about 5 s to go
    dlg.SetProgress(50);
    EXPECT_EQ(dlg.ItemAs<ProgressCtrl>(ids::kProgress)->GetPos(), 50);
    // 50 of 100 took 5 seconds, so the other 50 should take 5 more.
    EXPECT_EQ(dlg.GetItemText(ids::kRemaining), "0:0:5");
    clock.Advance(400);
    dlg.SetProgress(100);
    EXPECT_EQ(dlg.GetItemText(ids::kRemaining), "0:0:0");  // once an estimate was shown, zero is shown
}

TEST_F(IntelligentSearchingDialog, ElapsedTimeCountsTicksWithoutLeadingZeros) {
    CIntelligentSearchingDialog dlg;
    dlg.Create();
    for (int i = 0; i < 59; ++i) dlg.OnElapsedTick();
    EXPECT_EQ(dlg.GetItemText(ids::kElapsed), "0:0:59");
    dlg.OnElapsedTick();
    EXPECT_EQ(dlg.GetItemText(ids::kElapsed), "0:1:0");
    // Starts at 60 because that many ticks have already been counted; the total reaches 3600, one
    // hour.
    for (int i = 60; i < 3600; ++i) dlg.OnElapsedTick();
    EXPECT_EQ(dlg.GetItemText(ids::kElapsed), "1:0:0");
}

TEST_F(IntelligentSearchingDialog, CountersShowTheirLow32BitsAndTheWholeRecordIsKept) {
    CIntelligentSearchingDialog dlg;
    dlg.Create();
    SearchStats stats;
    for (int i = 0; i < 16; ++i) stats.counters[i] = i + 1;
    // The low 32 bits are shown as a signed number: 2^31 turns into -2147483648, and 2^32 + 7
    // loses its high part and shows 7.
    stats.counters[2] = int64_t{1} << 31;
    stats.counters[3] = (int64_t{1} << 32) + 7;
    dlg.SetStats(&stats);  // the first call takes the time only
    clock.Advance(301);
    dlg.SetStats(&stats);
    const char* shown[8] = {"1", "2", "-2147483648", "7", "5", "6", "7", "8"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg.GetItemText(ids::kCounterValues[i]), shown[i]) << i;
    SearchStats back;
    dlg.GetStats(&back);
    // Only eight counters have a field, but all sixteen must come back at full 64-bit width.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back.counters[i], stats.counters[i]) << i;
}

TEST_F(IntelligentSearchingDialog, CollapseLeaves150PixelsAndExpandRestores) {
    CIntelligentSearchingDialog dlg;
    dlg.Create();
    const QSize full = dlg.size();
    const QRect bar = dlg.Item(ids::kProgress)->geometry();
    const QRect cancel = dlg.Item(IDCANCEL)->geometry();
    dlg.SendCommand(ids::kCollapse);
    // Everything that stays visible moves up by the height that is taken away. A dialog 400 high
    // would lose 250, and its bar would rise by 250.
    const int up = full.height() - 150;
    EXPECT_EQ(dlg.height(), 150);
    EXPECT_EQ(dlg.Item(ids::kProgress)->geometry(), bar.translated(0, -up));
    EXPECT_EQ(dlg.Item(IDCANCEL)->geometry(), cancel.translated(0, -up));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(dlg.Item(ids::kCounterValues[i])->isVisible());
        EXPECT_FALSE(dlg.Item(ids::kCounterLabels[i])->isVisible());
    }
    EXPECT_TRUE(dlg.Item(ids::kExpand)->isVisible());
    dlg.SendCommand(ids::kExpand);
    EXPECT_EQ(dlg.size(), full);
    // Expanding has to undo the shift exactly, or the controls would drift with each fold.
    EXPECT_EQ(dlg.Item(ids::kProgress)->geometry(), bar);
    EXPECT_TRUE(dlg.Item(ids::kCounterValues[0])->isVisible());
    EXPECT_TRUE(dlg.Item(ids::kCollapse)->isVisible());
}

TEST_F(IntelligentSearchingDialog, CancelAsksWithItsTitleAndOnlyYesCancels) {
    // The box is answered with a refusal first, so the search must go on and the button must stay
    // usable.
    ScriptedBoxes boxes(IDCANCEL);
    CIntelligentSearchingDialog dlg;
    dlg.Create();
    dlg.SendCommand(IDCANCEL);
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.Item(IDCANCEL)->isEnabled());
    boxes.Answer(IDOK);
    QTest::keyClick(&dlg, Qt::Key_Escape);  // keys never ask
    // Still one question: Escape neither opened a box nor cancelled, although the scripted answer
    // was already a yes.
    EXPECT_EQ(boxes.Asked().size(), 1u);
    dlg.SendCommand(IDCANCEL);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.Item(IDCANCEL)->isEnabled());
    ASSERT_EQ(boxes.Asked().size(), 2u);
    EXPECT_EQ(boxes.Asked()[0].text, "Stop searching now?");
    EXPECT_EQ(boxes.Asked()[0].title, "Searching");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_QUESTION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_YES | MB_BUTTON_NO);
}

TEST_F(IntelligentSearchingDialog, AFailedTimerWarnsAndGivesTheMainWindowBack) {
    ScriptedBoxes boxes(IDOK);
    QWidget main;
    SetMainWnd(&main);
    main.show();
    // A switch for the whole dialog class, so it is turned off again below or later tests would
    // fail to get their timers.
    DialogBase::SetTimerFailureForTests(true);
    {
        // The inner block destroys the dialog while the main window is still registered.
        CIntelligentSearchingDialog dlg;
        CIntelligentSearchController search;  // no device: the pass ends at once
        dlg.Run(&search);
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].text, "Warning! Failed to set the timer!");
        EXPECT_EQ(boxes.Asked()[0].icon, MB_INFORMATION_ICON);
        // The lock on the main window must be released even though the timer never started.
        EXPECT_FALSE(MainWindowLock::IsLocked());
    }
    DialogBase::SetTimerFailureForTests(false);
    SetMainWnd(nullptr);
}

// Counts FAT boot sectors and non-empty sectors of each block, one fake second a block.
class CountingSearcher : public IFileSystemSearchController {
public:
    // The clock is held by reference and must outlive the searcher.
    CountingSearcher(FakeClock& clock, std::function<void(uint64_t)> onBlock) : m_clock(clock), m_onBlock(std::move(onBlock)) {}
    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int) override {}
    bool Prepare() override { return true; }
    bool AnalyzeSectors(uint64_t first, uint64_t count, SearchStats* stats) override {
        std::vector<uint8_t> block(count * 512);
        // A failed read returns false before any counter changes, so an unreadable block adds
        // nothing.
        if (!m_device->ReadSectors(block.data(), first, count)) return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* s = block.data() + i * 512;
            // A boot sector ends in 55 AA. FAT12 and FAT16 carry their type text at offset 54 and
            // FAT32 at 82, so both places are compared.
            if (s[510] == 0x55 && s[511] == 0xAA && (std::memcmp(s + 54, "FAT", 3) == 0 || std::memcmp(s + 82, "FAT", 3) == 0)) {
                ++stats->counters[1];
            }
            if (std::any_of(s, s + 512, [](uint8_t b) { return b != 0; })) ++stats->counters[7];
        }
        // A second per block is well over the 300 ms throttle, so the dialog can show each block's
        // progress.
        m_clock.Advance(1000);
        // Blocks start at multiples of 1000 sectors, so the division gives the block's index:
        // sector 3000 is block 3.
        if (m_onBlock) m_onBlock(first / 1000);
        return true;
    }
    void CollectPartitions(CandidateList&) override {}
    void SetRawFileInfoList(CRawFileInfoList*) override {}
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    int GetType() override { return 1; }
    FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo*, IStorageDevice*, int, IDIRBuildCallback*) override {
        return nullptr;
    }

private:
    FakeClock& m_clock;
    std::function<void(uint64_t)> m_onBlock;
    IStorageDevice* m_device = nullptr;
};

// Makes an 8192 KiB FAT image, 16384 sectors, holding one file of random bytes, and returns its
// path, or an empty string if a command fails.
std::string MakeImage(const std::string& dir) {
    if (velta::test::RunShell("cd '" + dir + "' && head -c 100000 /dev/urandom > a.bin && mkfs.fat -C img.fat 8192 >/dev/null && "
                              "mcopy -i img.fat a.bin ::/") != 0) {
        return {};
    }
    return dir + "/img.fat";
}

TEST_F(IntelligentSearchingDialog, ARealPassShowsTheEnginesCountersAndEnds) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy"}));
    const std::string image = MakeImage(velta::test::ScratchDir("isearch"));
    ASSERT_FALSE(image.empty());
    CImageFileDevice device(image.c_str());
    ASSERT_TRUE(device.Open());
    CountingSearcher searcher(clock, {});
    CIntelligentSearchController search;
    search.SetDevice(&device);
    search.AddController(&searcher);
    CIntelligentSearchingDialog dlg;
    EXPECT_TRUE(dlg.Run(&search));
    // Lets updates still waiting in the event queue reach the dialog before its texts are read.
    QApplication::processEvents();
    EXPECT_TRUE(search.IsDone());
    EXPECT_FALSE(MainWindowLock::IsLocked());
    SearchStats stats;
    dlg.GetStats(&stats);
    EXPECT_EQ(stats.counters[1], 1);
    // The boot sector is not the only one with content: the file tables and about 196 sectors of
    // random data count too.
    EXPECT_GT(stats.counters[7], 2);
    EXPECT_EQ(dlg.GetItemText(ids::kCounterValues[1]), "1");
    EXPECT_EQ(dlg.GetItemText(ids::kCounterValues[7]), std::to_string(stats.counters[7]));
    // 16384 sectors in blocks of 1000 make 16 full blocks and one of 384.
    EXPECT_EQ(dlg.ItemAs<ProgressCtrl>(ids::kProgress)->GetPos(), 16);  // 17 blocks, the last one's index
}

TEST_F(IntelligentSearchingDialog, ACancelConfirmedDuringThePassEndsItWithTheCancelLine) {
    const std::string dir = velta::test::ScratchDir("isearchcancel");
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy"}));
    const std::string image = MakeImage(dir);
    ASSERT_FALSE(image.empty());
    const std::string log = dir + "/search.log";
    ASSERT_TRUE(InitLog(log.c_str(), 2, 0));
    ScriptedBoxes boxes(IDOK);
    CImageFileDevice device(image.c_str());
    ASSERT_TRUE(device.Open());
    CIntelligentSearchingDialog dlg;
    uint64_t lastBlock = 0;
    CountingSearcher searcher(clock, [&](uint64_t block) {
        lastBlock = block;
        if (block != 3) return;
        // The user presses Cancel and confirms while the worker is busy with this block.
        QMetaObject::invokeMethod(&dlg, [&] { dlg.SendCommand(IDCANCEL); }, Qt::QueuedConnection);
        while (!dlg.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    CIntelligentSearchController search;
    search.SetThreads(4);  // as a large disk is scanned: the cancel comes from the searcher's own thread
    search.SetDevice(&device);
    search.AddController(&searcher);
    // A cancelled pass still returns true, so the cancel shows in the last block and in the log,
    // not in this result.
    EXPECT_TRUE(dlg.Run(&search));
    // Closed before the file is read back, so that the cancel line is in it.
    CloseLog();
    EXPECT_EQ(lastBlock, 3u);
    EXPECT_EQ(boxes.Asked().size(), 1u);
    EXPECT_NE(velta::test::ReadFileBytes(log).find("Intelligent search was cancelled by user!"), std::string::npos);
}

}  // namespace
