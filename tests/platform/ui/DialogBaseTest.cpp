// Template dialogs on the offscreen platform: placement, binding, the modal sequence, commands, messages, timers.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"

using namespace velta::ui;

namespace {

// Exercises DialogBase on real widgets built from one small template. SampleDlg sits between the
// tests and the base class: its overrides note the commands, timer ids, messages and show events
// that come through, and its text and checked members are what data exchange moves. Modeless tests
// call Create and then act on the controls directly. Modal tests queue their input with WhenModal
// first, because DoModal does not return until something ends the dialog.
constexpr int kEdit = 1001;
constexpr int kCheck = 1002;
constexpr int kHidden = 1003;
constexpr int kLink = 1004;
constexpr int kProgress = 1005;
constexpr int kAction = 1006;

// Places and sizes are dialog units, not pixels. With this font's 6 x 13 base units, x scales by
// 6/4 and y by 13/8, so 338 x 140 becomes 507 x 228 (227.5 rounds up). The geometry checks below
// depend on these numbers.
const DlgTemplate kSample{
    135,
    QSize(338, 140),
    "MS Shell Dlg",
    8,
    kDlgPopup,
    {
        {IDCANCEL, CtlKind::Button, "Cancel", QRect(129, 113, 59, 22), kStyleOwnerDraw},
        {IDOK, CtlKind::Button, "OK", QRect(60, 113, 59, 22), 0},
        {kProgress, CtlKind::Progress, "", QRect(20, 68, 298, 14), 0},
        {kEdit, CtlKind::Edit, "", QRect(24, 49, 184, 12), 0},
        {kCheck, CtlKind::CheckBox, "Extend", QRect(24, 30, 100, 10), 0},
        {kHidden, CtlKind::Static, "hidden", QRect(24, 10, 50, 8), kStyleHidden | kStyleDisabled},
        {kLink, CtlKind::Static, "link", QRect(200, 10, 50, 8), kStyleNotify},
        {kAction, CtlKind::Button, "Act", QRect(200, 30, 50, 14), 0},
    }};

class SampleDlg : public DialogBase {
public:
    SampleDlg() : DialogBase(kSample) {}
    bool endInInit = false;
    int shows = 0;
    std::vector<int> commands;
    std::vector<int> timerIds;
    std::string text = "héllo wörld";
    int checked = 1;
    std::thread::id messageThread;
    int messages = 0;
    using DialogBase::OnCommand;

protected:
    bool OnInitDialog() override {
        DialogBase::OnInitDialog();
        if (endInInit) EndDialog(77);
        return true;
    }
    bool OnCommand(int id) override {
        // Noted before the base class acts, so a command that ends the dialog is in the list too.
        commands.push_back(id);
        return DialogBase::OnCommand(id);
    }
    void OnTimer(int id) override { timerIds.push_back(id); }
    // One routine serves both directions: Create copies the members into the controls,
    // UpdateData(true) and OK copy the controls back.
    void DoDataExchange(DataExchange& dx) override {
        dx.Text(kEdit, text);
        dx.Check(kCheck, checked);
    }
    intptr_t OnMessage(unsigned msg, uintptr_t w, intptr_t l) override {
        messageThread = std::this_thread::get_id();
        ++messages;
        // Weights w by 100 so that swapped arguments show: 3 and 4 give 304, while 4 and 3 would
        // give 403. Another message number answers 0 but still counts in messages.
        return msg == 9001 ? static_cast<intptr_t>(w) * 100 + l : 0;
    }
    void showEvent(QShowEvent* e) override {
        ++shows;
        DialogBase::showEvent(e);
    }
};

// Runs fn once the modal loop has started.
void WhenModal(std::function<void()> fn) { QTimer::singleShot(0, qApp, std::move(fn)); }

}  // namespace

TEST(DialogBase, BuildsControlsAtTheirPixelPlacesWithTheirStyles) {
    SampleDlg dlg;
    QPushButton member;  // stands for the template's Act button
    member.setProperty("mine", true);
    // Binding comes before Create, which then places this button for kAction and gives it the
    // template's caption.
    dlg.BindControl(kAction, &member);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.size(), QSize(507, 228));
    ASSERT_NE(dlg.Item(IDCANCEL), nullptr);
    // Edges are converted and the size is their difference: left 129 gives 193.5, rounded to 194,
    // and right 188 gives 282, so the width is 88. Converting the width 59 by itself would give
    // 88.5 and round to 89.
    EXPECT_EQ(dlg.Item(IDCANCEL)->geometry(), QRect(194, 184, 88, 35));
    EXPECT_EQ(dlg.Item(kProgress)->geometry(), QRect(30, 111, 447, 22));
    EXPECT_NE(dlg.ItemAs<ProgressCtrl>(kProgress), nullptr);
    EXPECT_FALSE(dlg.Item(kHidden)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Item(kHidden)->isEnabled());
    EXPECT_EQ(dlg.Item(kAction), &member);
    EXPECT_EQ(member.text(), "Act");
    EXPECT_EQ(dlg.Item(4242), nullptr);

    // Data exchange loads the members into the controls, and saves them back, in UTF-8.
    EXPECT_EQ(dlg.ItemAs<QLineEdit>(kEdit)->text(), QString::fromUtf8("héllo wörld"));
    EXPECT_TRUE(dlg.ItemAs<QCheckBox>(kCheck)->isChecked());
    dlg.ItemAs<QLineEdit>(kEdit)->setText(QString::fromUtf8("日本"));
    dlg.ItemAs<QCheckBox>(kCheck)->setChecked(false);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.text, "日本");
    EXPECT_EQ(dlg.checked, 0);

    dlg.SetItemText(kHidden, "ü");
    EXPECT_EQ(dlg.GetItemText(kHidden), "ü");
    dlg.MoveItem(kHidden, QRect(1, 2, 3, 4));
    EXPECT_EQ(dlg.Item(kHidden)->geometry(), QRect(1, 2, 3, 4));

    // Taking the window down keeps the bound member alive and unparented.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.Item(kEdit), nullptr);
    // A QObject deletes its children with itself, which must not happen to a member on the stack.
    EXPECT_EQ(member.parent(), nullptr);
    EXPECT_EQ(member.text(), "Act");
}

TEST(DialogBase, EndDialogInsideInitReturnsWithoutShowing) {
    SampleDlg dlg;
    dlg.endInInit = true;
    EXPECT_EQ(dlg.DoModal(), 77);
    EXPECT_EQ(dlg.shows, 0);
    EXPECT_FALSE(dlg.IsCreated());
}

TEST(DialogBase, ModalSequenceEndsThroughOkCancelAndKeys) {
    struct Case {
        const char* name;
        std::function<void(SampleDlg&)> act;
        int result;
    };
    // Each act has to end the loop by itself, or DoModal would not return. Enter on the focused
    // Act button gives IDOK, so the key counts as OK rather than as a click on Act.
    const Case cases[] = {
        {"ok button", [](SampleDlg& d) { QTest::mouseClick(d.Item(IDOK), Qt::LeftButton); }, IDOK},
        {"cancel button", [](SampleDlg& d) { QTest::mouseClick(d.Item(IDCANCEL), Qt::LeftButton); }, IDCANCEL},
        {"escape", [](SampleDlg& d) { QTest::keyClick(d.Item(kEdit), Qt::Key_Escape); }, IDCANCEL},
        {"enter on a focused button", [](SampleDlg& d) { d.Item(kAction)->setFocus(); QTest::keyClick(d.Item(kAction), Qt::Key_Return); }, IDOK},
        {"window close", [](SampleDlg& d) { d.close(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SampleDlg dlg;
        WhenModal([&] { c.act(dlg); });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.shows, 1) << c.name;
    }
    // OK saves the controls into the members before the dialog goes.
    SampleDlg dlg;
    WhenModal([&] {
        dlg.ItemAs<QLineEdit>(kEdit)->setText("typed");
        QTest::mouseClick(dlg.Item(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.text, "typed");
    // A second run builds the controls afresh from the template.
    WhenModal([&] {
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry(), QRect(194, 184, 88, 35));
        dlg.EndDialog(5);
    });
    EXPECT_EQ(dlg.DoModal(), 5);
}

TEST(DialogBase, SwallowedEnterAndEscapeDoNotEndTheDialog) {
    SampleDlg dlg;
    dlg.SetSwallowEnterEscape(true);
    WhenModal([&] {
        dlg.Item(IDCANCEL)->setFocus();
        QTest::keyClick(dlg.Item(IDCANCEL), Qt::Key_Escape);
        QTest::keyClick(dlg.Item(IDCANCEL), Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Enter);
        // With both keys swallowed nothing else ends the loop, so the test does it, with a value
        // that differs from IDOK and IDCANCEL.
        QTimer::singleShot(0, &dlg, [&] { dlg.EndDialog(9); });
    });
    EXPECT_EQ(dlg.DoModal(), 9);
    EXPECT_TRUE(dlg.commands.empty());
}

TEST(DialogBase, ClicksReachOnCommandByControlId) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QTest::mouseClick(dlg.Item(kAction), Qt::LeftButton);
    // A QCheckBox takes clicks over its indicator and label only, and mouseClick without a point
    // aims at the widget's centre, so this one names a point near the left edge.
    QTest::mouseClick(dlg.Item(kCheck), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(dlg.Item(kLink), Qt::LeftButton);
    QTest::mouseClick(dlg.Item(kHidden), Qt::LeftButton);  // not a notifying static
    EXPECT_EQ(dlg.commands, (std::vector<int>{kAction, kCheck, kLink}));
    // A modeless dialog's EndDialog only hides it.
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsCreated());
}

// A bound button is built into the window again on every run; its click must still be one command.
TEST(DialogBase, ABoundButtonReportsOneCommandPerClickAfterTheWindowIsBuiltAgain) {
    // The window is built three times, twice by Create and once by DoModal. If each build left its
    // own click connection on member, the single click below would be reported three times.
    SampleDlg dlg;
    QPushButton member;
    dlg.BindControl(kAction, &member);
    ASSERT_TRUE(dlg.Create());
    dlg.DestroyWindow();
    ASSERT_TRUE(dlg.Create());
    dlg.DestroyWindow();
    WhenModal([&] {
        QTest::mouseClick(dlg.Item(kAction), Qt::LeftButton);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(std::count(dlg.commands.begin(), dlg.commands.end(), kAction), 1);
}

TEST(DialogBase, MessagesOnTheSameThreadAndAcrossThreads) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(SendMsg(&dlg, 9001, 3, 4), 304);
    EXPECT_EQ(dlg.messageThread, std::this_thread::get_id());
    EXPECT_EQ(SendMsg(nullptr, 9001, 3, 4), 0);

    // From a worker, SendMsg waits for the user-interface thread to answer.
    std::atomic<intptr_t> fromWorker{0};
    std::atomic<bool> done{false};
    // SendMsg blocks this worker until the main thread handles the message, so the main thread has
    // to run its events before it joins; joining first would leave each waiting for the other.
    std::thread worker([&] {
        fromWorker = SendMsg(&dlg, 9001, 5, 6);
        PostMsg(&dlg, 9001, 7, 8);
        // Set after PostMsg, so the posted message is already queued once the loop below stops.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    worker.join();
    EXPECT_EQ(fromWorker.load(), 506);
    EXPECT_EQ(dlg.messageThread, std::this_thread::get_id());
    // The posted one is delivered by the user-interface thread's loop, on that thread.
    QCoreApplication::processEvents();
    // The direct 304, the worker's 506 and the posted message make three; the call with a null
    // target never reached dlg.
    EXPECT_EQ(dlg.messages, 3);
    EXPECT_EQ(dlg.messageThread, std::this_thread::get_id());
}

TEST(DialogBase, TimersFireByIdAndCanFailOnDemand) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.SetTimer(1, 5));
    ASSERT_TRUE(dlg.SetTimer(7, 5));
    QTRY_VERIFY_WITH_TIMEOUT(std::count(dlg.timerIds.begin(), dlg.timerIds.end(), 1) >= 2 &&
                                 std::count(dlg.timerIds.begin(), dlg.timerIds.end(), 7) >= 2, 5000);
    dlg.KillTimer(1);
    dlg.KillTimer(7);
    // Ticks already waiting are let through before the list is cleared, so whatever the 30 ms wait
    // collects would come from a timer still running.
    QCoreApplication::processEvents();
    dlg.timerIds.clear();
    QTest::qWait(30);
    EXPECT_TRUE(dlg.timerIds.empty());

    DialogBase::SetTimerFailureForTests(true);
    EXPECT_FALSE(dlg.SetTimer(1, 5));
    DialogBase::SetTimerFailureForTests(false);
    EXPECT_TRUE(dlg.SetTimer(1, 1000));
}

TEST(DialogBase, TitleBandDragsTheWindowAndLowerPressesDoNot) {
    SampleDlg dlg;
    dlg.SetDragByTitleBand(true);
    ASSERT_TRUE(dlg.Create());
    dlg.move(100, 100);
    const QPoint start = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseMove(&dlg, QPoint(340, 30));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(340, 30));
    // From press to move is (40, 20) and the window shifts by just that; the release adds nothing.
    EXPECT_EQ(dlg.pos(), start + QPoint(40, 20));

    const QPoint moved = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(300, 31));
    QTest::mouseMove(&dlg, QPoint(350, 60));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(350, 60));
    EXPECT_EQ(dlg.pos(), moved);
}
