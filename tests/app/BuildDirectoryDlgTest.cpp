// The directory-build progress driven by fake workers on a fake clock: the bar, the elapsed text, stages, the
// cancel question and its answers, the cancel block, and keys that must not end a running job.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ProgressTestSupport.h"
#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/UiThread.h"

using namespace velta::ui;
using velta::test::FakeClock;
using velta::test::ScriptedBoxes;

namespace {

// Drives the progress dialog through its callback, mostly from a worker thread while the test's
// own thread serves the window. FakeClock replaces real time, so elapsed texts can be checked to
// the second, and ScriptedBoxes supplies the answers to the cancel question. A callback slot
// answers 0 to go on and -1 once the user has cancelled, which the tests check by adding up or
// storing the answers.
TEST(BuildDirectoryDlg, AWorkersStagesMoveTheBarAndTheElapsedTime) {
    FakeClock clock;
    CBuildDirectoryDlg dlg;
    ASSERT_TRUE(dlg.Create());
    CDIRBuildCallback callback(&dlg);
    int answers = 0;
    WaitForWorker([&] {
        answers += callback.BeginStep("Building Directories...", 100);
        for (int i = 0; i < 100; ++i) {
            // A refresh needs more than 500 ms since the last, so steps of 20 ms give refreshes at
            // 520, 1040 and 1560; the next would fall at 2080, past the loop's end at 2000.
            clock.Advance(20);
            answers += callback.Advance(1);
        }
        answers += callback.EndStep();
    });
    // Lets anything still queued for the window run before its controls are read.
    QApplication::processEvents();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(dlg.Bar().GetPos(), 100);
    EXPECT_EQ(dlg.GetItemText(CBuildDirectoryDlg::kStepText), "Building Directories...");
    EXPECT_EQ(dlg.ElapsedShown(), "00:00:01");  // the last refresh came at 1560 ms

    // The window's own timer keeps the time going between callbacks; 100 hours take three digits.
    clock.Advance(100u * 3600 * 1000 - 2000 + 5000);
    dlg.Poll();
    EXPECT_EQ(dlg.ElapsedShown(), "100:00:05");

    // A new stage starts over.
    EXPECT_EQ(callback.BeginStep("Reading partition parameters...", 10), 0);
    EXPECT_EQ(dlg.ElapsedShown(), "00:00:00");
    EXPECT_EQ(dlg.Bar().GetPos(), 0);
    EXPECT_EQ(callback.SetPos(7), 0);
    EXPECT_EQ(dlg.Bar().GetPos(), 7);
    int lower = -1, upper = -1;
    dlg.Bar().GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 10);

    // Texts refresh at most every 500 ms: 500 exactly is not yet due.
    clock.Advance(500);
    callback.IsCancelled();
    EXPECT_EQ(dlg.ElapsedShown(), "00:00:00");
    // The call at 500 ms did not refresh, so 1100 ms have now passed since the stage began and the
    // text shows one second.
    clock.Advance(600);
    callback.IsCancelled();
    EXPECT_EQ(dlg.ElapsedShown(), "00:00:01");
    dlg.DestroyWindow();
}

TEST(BuildDirectoryDlg, AnEmptyRangeStaysEmpty) {
    CBuildDirectoryDlg dlg;
    ASSERT_TRUE(dlg.Create());
    CDIRBuildCallback callback(&dlg);
    // With a total of 0 there is nothing to fill, so ending the step must leave the bar at 0.
    callback.BeginStep("x", 0);
    callback.EndStep();
    EXPECT_EQ(dlg.Bar().GetPos(), 0);
}

TEST(BuildDirectoryDlg, CancelAsksAndOnlyYesCancelsFromTheNextCallbackOnWithoutPumping) {
    ScriptedBoxes boxes(IDCANCEL);
    CBuildDirectoryDlg dlg;
    int pumped = 0;
    dlg.SetPump([&] { ++pumped; });
    ASSERT_TRUE(dlg.Create());
    CDIRBuildCallback callback(&dlg);
    callback.BeginStep("x", 10);
    // Kept to show that a refused cancel leaves the title as it was.
    const std::string title = dlg.windowTitle().toStdString();

    dlg.SendCommand(IDCANCEL);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Abort Building?");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_QUESTION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_YES | MB_BUTTON_NO);
    EXPECT_EQ(boxes.Asked()[0].title, "");
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.Item(IDCANCEL)->isEnabled());
    EXPECT_EQ(dlg.windowTitle().toStdString(), title);
    EXPECT_EQ(callback.Advance(1), 0);

    // IDOK is the answer the dialog takes as yes; the IDCANCEL scripted at the start counted as
    // no.
    boxes.Answer(IDOK);
    dlg.SendCommand(IDCANCEL);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.Item(IDCANCEL)->isEnabled());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Cancelling...");
    // Counted after the cancel, so the five worker calls below are measured alone.
    const int pumpedBefore = pumped;
    // From a worker too: every slot answers -1 and nothing pumps any more.
    int answers[5] = {};
    WaitForWorker([&] {
        answers[0] = callback.Advance(1);
        answers[1] = callback.SetPos(3);
        answers[2] = callback.IsCancelled();
        answers[3] = callback.EndStep();
        answers[4] = callback.BeginStep("y", 5);
    });
    for (int a : answers) EXPECT_EQ(a, -1);
    EXPECT_EQ(pumped, pumpedBefore);
    EXPECT_EQ(dlg.Poll(), -1);
    // One question for each command sent: the calls made after the cancel did not ask again.
    EXPECT_EQ(boxes.Asked().size(), 2u);
}

TEST(BuildDirectoryDlg, ABlockedCancelAsksNothing) {
    // The box would agree to cancel, so a question that got past the block would show in both
    // checks below.
    ScriptedBoxes boxes(IDOK);
    CBuildDirectoryDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetCancelBlocked(true);
    dlg.Item(IDCANCEL)->hide();
    // The command is sent straight to the dialog, so hiding the button does not stop it; the block
    // has to.
    dlg.SendCommand(IDCANCEL);
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST(BuildDirectoryDlg, EnterAndEscapeNeitherCloseNorCancelARunningJob) {
    ScriptedBoxes boxes(IDOK);
    CBuildDirectoryDlg dlg;
    ASSERT_TRUE(dlg.Create());
    CDIRBuildCallback callback(&dlg);
    std::atomic<bool> release{false};
    // Must be set before WaitForWorker: it fires when that wait runs events, and the worker loops
    // until release is set here.
    QTimer::singleShot(0, &dlg, [&] {
        for (auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&dlg, key);
            // The button gets the keys as well, since a button with the focus could take them as a
            // click.
            QTest::keyClick(dlg.Item(IDCANCEL), key);
        }
        release = true;
    });
    WaitForWorker([&] {
        callback.BeginStep("x", 10);
        while (!release.load()) {
            callback.Advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Also between jobs.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST(BuildDirectoryDlg, ThePreviewTemplateHasItsTextAndNoCancel) {
    CBuildDirectoryDlg dlg(CBuildDirectoryDlg::kPreviewTemplate);
    ASSERT_TRUE(dlg.Create());
    // The Item results below are dereferenced, so this template must still hold both controls,
    // only not visible.
    EXPECT_EQ(dlg.GetItemText(CBuildDirectoryDlg::kStepText), "Formatted files, ");
    EXPECT_FALSE(dlg.Item(IDCANCEL)->isVisible());
    EXPECT_FALSE(dlg.Item(CBuildDirectoryDlg::kRemaining)->isVisible());
    const ProgressCtrl* bar = dlg.ItemAs<ProgressCtrl>(CBuildDirectoryDlg::kProgress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->BarColor(), RGB(97, 185, 228));
    EXPECT_EQ(bar->BkColor(), RGB(242, 247, 250));
}

}  // namespace
