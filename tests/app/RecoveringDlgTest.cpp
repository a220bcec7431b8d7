// The recovery progress, driven by fake writers on a fake clock: the bar's units, the texts, the cancel question
// across partitions, and collapse and expand.
#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ProgressTestSupport.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRecoveringDlg.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/ProgressCtrl.h"

using namespace velta::ui;
using velta::test::FakeClock;
using velta::test::ScriptedBoxes;
namespace ids = velta::res::recovering;

namespace {

// Typed as 64 bits so that 2 * kGiB, which is 2^31 and one more than a 32-bit int holds, is
// computed without overflow.
constexpr uint64_t kGiB = uint64_t{1} << 30;

CFATFileProperties* Props(const char* name, int64_t size, uint8_t check, bool folder) {
    auto* p = CreateFATFileProperties();
    p->SetName(name);
    p->SetFileSize(size);
    p->SetCheckState(check);
    if (folder) p->SetAttributes(kAttrDirectory);
    return p;
}

// A "Root" over partitions, each with one ticked file of the given size.
FileTreeHandle<CFileSystemNode> Partitions(const std::vector<int64_t>& sizes) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    for (size_t i = sizes.size(); i-- > 0;) {  // children go to the front
        CFileSystemNode* part = CreateFileSystemNode();
        part->SetProperties(Props("part", 0, kCheckFull, true));
        CFileNode* file = CreateFileNode();
        file->SetProperties(Props("f.bin", sizes[i], kCheckFull, false));
        part->AddChild(file);
        // Totals are built from the bottom up: a partition is counted once its file is attached,
        // and the root after its partitions. The dialog's file count, total size and bar range
        // depend on these sums.
        part->RecomputeStatistics();
        root->AddChild(part);
    }
    root->RecomputeStatistics();
    return root;
}

using FakeRun = std::function<int(CRecoveringDlg&, IFileRecoverCallback*, CFileSystemNode*, std::string&)>;

// Stands in for the writer at the point where the dialog starts a partition, so the lambda runs
// once for each partition entered. It reports through the callback, names its output folder in the
// string reference, and can inspect the dialog while it is open and the main window locked.
class FakeRecoveringDlg : public CRecoveringDlg {
public:
    FakeRecoveringDlg(CFileSystemNode* root, FakeRun run) : CRecoveringDlg(root, nullptr, "/nowhere"), m_run(std::move(run)) {}
    ProgressCtrl& Bar() { return *ItemAs<ProgressCtrl>(ids::kProgress); }

protected:
    int RunRecovery(IFileRecoverCallback* callback, CFileSystemNode* partition, std::string& created) override {
        return m_run(*this, callback, partition, created);
    }

private:
    FakeRun m_run;
};

TEST(RecoveringDlg, LargeCopiesStepInMiBAndTheEstimateWaitsFiveSeconds) {
    FakeClock clock;
    auto root = Partitions({static_cast<int64_t>(2 * kGiB)});
    bool ran = false;
    FakeRecoveringDlg dlg(root.get(), [&](CRecoveringDlg& d, IFileRecoverCallback* cb, CFileSystemNode*, std::string& created) {
        ran = true;
        // The cast holds because RunRecovery passes *this, which is always the fake here. It is
        // needed to reach Bar(), which the base class lacks.
        auto& self = static_cast<FakeRecoveringDlg&>(d);
        int lower = -1, upper = -1;
        self.Bar().GetRange(lower, upper);
        // The bar's limits are ints, and 2 GiB in bytes is just past the largest one. Counted in
        // MiB the upper limit is 2048.
        EXPECT_EQ(upper, 2048);
        EXPECT_TRUE(MainWindowLock::IsLocked());
        EXPECT_EQ(d.GetItemText(ids::kSelected), "1");
        EXPECT_EQ(d.GetItemText(ids::kTotalSize), "2.00 GB");
        EXPECT_EQ(cb->SetCurrentFile("f.bin"), 0);
        clock.Advance(4000);
        // Half a GiB is 512 steps of one MiB. Only 4 s have passed, so the estimate is still held
        // back while the bar and the elapsed time already move.
        EXPECT_EQ(cb->BytesDone(kGiB / 2), 0);
        EXPECT_EQ(d.GetItemText(ids::kRemaining), "Calculating...");
        EXPECT_EQ(d.GetItemText(ids::kElapsed), "00:00:04");
        EXPECT_EQ(d.GetItemText(ids::kFileName), "f.bin");
        EXPECT_EQ(self.Bar().GetPos(), 512);
        clock.Advance(2000);
        // Reports add up: this second half makes 1 GiB, hence position 1024 and a recovered size
        // of 1.00 GB.
        EXPECT_EQ(cb->BytesDone(kGiB / 2), 0);
        // 1 GiB left at 1 GiB per 6 s: 6 s, shown plus one.
        EXPECT_EQ(d.GetItemText(ids::kRemaining), "00:00:07");
        EXPECT_EQ(d.GetItemText(ids::kRecoveredSize), "1.00 GB");
        EXPECT_EQ(self.Bar().GetPos(), 1024);
        // Within a second of the last refresh only the counts move.
        clock.Advance(1000);
        // The total is now 2 GiB, which would put the bar at 2048. Exactly 1000 ms since the last
        // refresh is still too soon, so it stays at 1024.
        EXPECT_EQ(cb->BytesDone(kGiB), 0);
        EXPECT_EQ(self.Bar().GetPos(), 1024);
        EXPECT_EQ(cb->BytesUndone(100), 0);
        EXPECT_EQ(cb->FilesDone(1), 0);
        created = "/nowhere/Recovered data 1";
        return 1;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(MainWindowLock::IsLocked());
    EXPECT_EQ(dlg.FilesToRecover(), 1);
    EXPECT_EQ(dlg.FilesRecovered(), 1);
    // The folder the lambda wrote into created comes out here, which is how a caller learns where
    // the files went.
    EXPECT_EQ(dlg.OutputFolders(), std::vector<std::string>{"/nowhere/Recovered data 1"});
}

TEST(RecoveringDlg, SmallCopiesStepInBytesAndNothingToCopyIsAFullBar) {
    auto small = Partitions({5000});
    FakeRecoveringDlg bytes(small.get(), [](CRecoveringDlg& d, IFileRecoverCallback*, CFileSystemNode*, std::string&) {
        int lower = -1, upper = -1;
        static_cast<FakeRecoveringDlg&>(d).Bar().GetRange(lower, upper);
        // A total this small fits the bar's int range as it is, so one step is one byte.
        EXPECT_EQ(upper, 5000);
        return 0;
    });
    EXPECT_EQ(bytes.DoModal(), IDOK);
    EXPECT_TRUE(bytes.OutputFolders().empty());  // a partition that was not walked adds no folder

    // A total of zero would give an empty range from 0 to 0, with no position that means finished.
    // The dialog uses 0 to 1 instead and starts at 1, which draws a full bar.
    auto empty = Partitions({0});
    FakeRecoveringDlg none(empty.get(), [](CRecoveringDlg& d, IFileRecoverCallback*, CFileSystemNode*, std::string&) {
        auto& bar = static_cast<FakeRecoveringDlg&>(d).Bar();
        int lower = -1, upper = -1;
        bar.GetRange(lower, upper);
        EXPECT_EQ(upper, 1);
        EXPECT_EQ(bar.GetPos(), 1);
        EXPECT_EQ(d.GetItemText(ids::kRemaining), "Calculating...");
        return 1;
    });
    EXPECT_EQ(none.DoModal(), IDOK);
}

// Cancelling doesn't leave the partition loop. The state sticks, the remaining partitions are
// still entered, and their first callback gets -1, so a real writer has to stop on that answer by
// itself.
TEST(RecoveringDlg, ACancelDuringTheFirstPartitionStillEntersTheOthersOnce) {
    // The question shows Yes and No buttons, but its answers are the codes IDOK for Yes and
    // IDCANCEL for No.
    ScriptedBoxes boxes(IDCANCEL);
    auto root = Partitions({10, 20, 30});
    std::vector<int> firstAnswers;
    int entered = 0;
    FakeRecoveringDlg dlg(root.get(), [&](CRecoveringDlg& d, IFileRecoverCallback* cb, CFileSystemNode*, std::string& created) {
        ++entered;
        if (entered == 1) {
            d.SendCommand(IDCANCEL);  // answered No: nothing changes
            EXPECT_FALSE(d.IsCancelled());
            EXPECT_EQ(cb->BytesDone(5), 0);
            // Changes the scripted reply in mid-copy, so the same command that was just declined
            // now goes through.
            boxes.Answer(IDOK);
            d.SendCommand(IDCANCEL);
            EXPECT_TRUE(d.IsCancelled());
            EXPECT_EQ(d.windowTitle().toStdString(), "Cancelling...");
            EXPECT_FALSE(d.Item(IDCANCEL)->isEnabled());
            EXPECT_EQ(cb->BytesDone(5), -1);
        } else {
            firstAnswers.push_back(cb->SetCurrentFile("f.bin"));
        }
        created = "folder " + std::to_string(entered);
        return 1;
    });
    // Unlike the single-file box, a cancelled recovery still ends in IDOK. A caller that wants to
    // know about the cancel has to ask IsCancelled.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(entered, 3);
    EXPECT_EQ(firstAnswers, (std::vector<int>{-1, -1}));
    // The cancelled partition and the two after it each named a folder, and the dialog keeps them
    // all, so partial output can still be found.
    EXPECT_EQ(dlg.OutputFolders().size(), 3u);
    // One question for each of the two cancel commands. The partitions entered later don't ask
    // again.
    ASSERT_EQ(boxes.Asked().size(), 2u);
    EXPECT_EQ(boxes.Asked()[0].text, "Quit recovering?");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_QUESTION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_YES | MB_BUTTON_NO);
}

TEST(RecoveringDlg, UntickedPartitionsAndNodesAfterTheFileSystemsAreSkipped) {
    auto root = Partitions({10, 20});
    // Partitions keeps the order of its list, so the first child holds the 10-byte file and this
    // sibling the 20-byte one. The tick is taken off the partition node itself while its file
    // stays ticked, and that is enough to skip it.
    root->GetFirstChild()->GetNextSibling()->GetProperties()->SetCheckState(kCheckNone);
    int entered = 0;
    FakeRecoveringDlg dlg(root.get(), [&](CRecoveringDlg&, IFileRecoverCallback*, CFileSystemNode*, std::string&) {
        ++entered;
        return 1;
    });
    dlg.DoModal();
    EXPECT_EQ(entered, 1);
}

TEST(RecoveringDlg, CollapseLeaves150PixelsAndExpandRestores) {
    // IDOK would answer Yes to the quit question. A key that slipped through to the dialog below
    // would therefore both cancel the copy and leave an entry in Asked().
    ScriptedBoxes boxes(IDOK);
    auto root = Partitions({10});
    FakeRecoveringDlg dlg(root.get(), [&](CRecoveringDlg& d, IFileRecoverCallback*, CFileSystemNode*, std::string&) {
        auto& bar = static_cast<FakeRecoveringDlg&>(d).Bar();
        // Measured inside the run, while the dialog is on screen, as the reference for both the
        // collapsed and the restored layout.
        const QSize full = d.size();
        const QRect barAt = bar.geometry();
        const QRect cancelAt = d.Item(IDCANCEL)->geometry();
        EXPECT_TRUE(d.Item(ids::kCollapse)->isVisible());
        EXPECT_FALSE(d.Item(ids::kExpand)->isVisible());
        d.SendCommand(ids::kCollapse);
        EXPECT_EQ(d.height(), 150);
        EXPECT_EQ(d.width(), full.width());
        // The height lost is also the distance the remaining controls move: a dialog 400 pixels
        // high shrinks by 250, so the bar and the Cancel button go up by 250 and keep their x
        // position and size.
        const int up = full.height() - 150;
        EXPECT_EQ(bar.geometry(), barAt.translated(0, -up));
        EXPECT_EQ(d.Item(IDCANCEL)->geometry(), cancelAt.translated(0, -up));
        EXPECT_FALSE(d.Item(ids::kSelected)->isVisible());
        EXPECT_FALSE(d.Item(ids::kFileNameLabel)->isVisible());
        EXPECT_TRUE(d.Item(ids::kElapsed)->isVisible());
        EXPECT_TRUE(d.Item(ids::kRemaining)->isVisible());
        EXPECT_TRUE(d.Item(ids::kExpand)->isVisible());
        EXPECT_FALSE(d.Item(ids::kCollapse)->isVisible());
        // Moving the button is not enough by itself. It also has to end inside the 150 pixels, or
        // the user couldn't cancel while collapsed.
        EXPECT_LE(d.Item(IDCANCEL)->geometry().bottom(), 150);
        d.SendCommand(ids::kExpand);
        // Expanding has to undo the shift exactly. An error of a pixel would add up over repeated
        // collapsing.
        EXPECT_EQ(d.size(), full);
        EXPECT_EQ(bar.geometry(), barAt);
        EXPECT_TRUE(d.Item(ids::kSelected)->isVisible());
        // Keys do not reach the dialog while it copies.
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(d.IsCancelled());
        return 1;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.Asked().empty());
}

}  // namespace
