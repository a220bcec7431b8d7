// The program's message box: button places by mask, results by button and key, offsets, pictures, reuse.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"

using namespace velta::ui;

namespace {

// Runs fn on the box once its modal loop runs.
void WhenShown(std::function<void(CMessageBoxDlg&)> fn, CMessageBoxDlg& box) {
    // The timer fires only inside a running event loop, so the call is queued first and
    // ShowMessageBox is started afterwards. The box is also the timer's context object, which
    // drops the call if the box is destroyed before it fires; the closure keeps only a reference
    // to it.
    QTimer::singleShot(0, &box, [fn = std::move(fn), &box] { fn(box); });
}

QRect Geometry(CMessageBoxDlg& box, int id) { return box.Item(id)->geometry(); }
// isVisible is true only while the box itself is on screen, so the checks for hidden controls mean
// something only from inside the modal loop.
bool Shown(CMessageBoxDlg& box, int id) { return box.Item(id)->isVisible(); }

// The four button ids are split between the two lists in each case, so a button that appears or
// vanishes by mistake is caught.
struct LayoutCase {
    uint16_t mask;
    // Only the corner is listed, because the check adds the common button size of 95 by 39.
    std::vector<std::pair<int, QPoint>> shown;  // control id, top-left
    std::vector<int> hidden;
};

TEST(MessageBox, ButtonsArePlacedByTheirMask) {
    // The places centre the buttons in the 445 wide box: one button starts at (445 - 95) / 2 =
    // 175. A pair with a gap of 40 takes 230, leaving 215, so it starts at 107 and the second
    // button at 107 + 95 + 40 = 242.
    const LayoutCase cases[] = {
        {MB_BUTTON_OK, {{IDOK, QPoint(175, 201)}}, {IDCANCEL, CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}},
        {MB_BUTTON_OK | MB_BUTTON_CANCEL, {{IDOK, QPoint(107, 201)}, {IDCANCEL, QPoint(242, 201)}}, {CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}},
        {MB_BUTTON_YES | MB_BUTTON_NO, {{CMessageBoxDlg::kYes, QPoint(107, 201)}, {CMessageBoxDlg::kNo, QPoint(242, 201)}}, {IDOK, IDCANCEL}},
        // Any other pair keeps the template's places.
        {MB_BUTTON_YES | MB_BUTTON_CANCEL, {{CMessageBoxDlg::kYes, QPoint(126, 202)}, {IDCANCEL, QPoint(336, 202)}}, {IDOK, CMessageBoxDlg::kNo}},
        {0, {}, {IDOK, IDCANCEL, CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}},
    };
    // Each mask gets a new box, so no place or visibility carries over from the case before.
    for (const LayoutCase& c : cases) {
        CMessageBoxDlg box;
        WhenShown([&](CMessageBoxDlg& b) {
            EXPECT_EQ(b.size(), QSize(445, 250));
            for (const auto& [id, at] : c.shown) {
                EXPECT_TRUE(Shown(b, id)) << c.mask << " " << id;
                EXPECT_EQ(Geometry(b, id), QRect(at, QSize(95, 39))) << c.mask << " " << id;
            }
            for (int id : c.hidden) EXPECT_FALSE(Shown(b, id)) << c.mask << " " << id;
            EXPECT_TRUE(Shown(b, CMessageBoxDlg::kClose));
            EXPECT_EQ(Geometry(b, CMessageBoxDlg::kClose), QRect(420, 7, 22, 22));
            // Mask 0 leaves no answer button to click, so the callback ends the loop itself;
            // otherwise ShowMessageBox would not return. The result plays no part here.
            b.EndDialog(IDCANCEL);
        }, box);
        ShowMessageBox(MB_INFORMATION_ICON, c.mask, box, nullptr, "text", 0);
    }
}

// Callers see just IDOK or IDCANCEL, whichever pair of buttons was shown. The rows with mask 0
// prove that Enter and Escape work without a visible button to carry them.
TEST(MessageBox, YesAndOkAnswerOkWhileNoCancelCloseAndEscapeAnswerCancel) {
    struct Case {
        uint16_t mask;
        std::function<void(CMessageBoxDlg&)> act;
        int expected;
    };
    auto click = [](int id) { return [id](CMessageBoxDlg& b) { QTest::mouseClick(b.Item(id), Qt::LeftButton); }; };
    // The key goes to the box and not to a focused child, so this exercises the box's own key
    // handling.
    auto key = [](Qt::Key k) { return [k](CMessageBoxDlg& b) { QTest::keyClick(&b, k); }; };
    const Case cases[] = {
        {MB_BUTTON_OK, click(IDOK), IDOK},
        {MB_BUTTON_OK | MB_BUTTON_CANCEL, click(IDCANCEL), IDCANCEL},
        {MB_BUTTON_YES | MB_BUTTON_NO, click(CMessageBoxDlg::kYes), IDOK},
        {MB_BUTTON_YES | MB_BUTTON_NO, click(CMessageBoxDlg::kNo), IDCANCEL},
        {MB_BUTTON_YES | MB_BUTTON_NO, click(CMessageBoxDlg::kClose), IDCANCEL},
        {0, key(Qt::Key_Escape), IDCANCEL},
        {0, key(Qt::Key_Return), IDOK},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box;
        WhenShown(c.act, box);
        // The call blocks until the queued action ends the loop, so the answer arrives as its
        // return value. An action that fails to close the box hangs the test here.
        EXPECT_EQ(ShowMessageBox(MB_QUESTION_ICON, c.mask, box, nullptr, "Exit now?", 0), c.expected) << c.mask;
    }
}

// A caution whose Yes risks data: the keys answer No until the user moves to Yes.
TEST(MessageBox, WithNoTheDefaultEnterAndSpaceAnswerNoUntilTheUserMovesToYes) {
    struct Case {
        const char* name;
        std::function<void(CMessageBoxDlg&)> act;
        int expected;
    };
    // The focused widget is looked up again before each key, because Tab moves the focus: in Tab,
    // Return the second key must reach Yes, not No. The box takes the key when nothing has the
    // focus.
    auto keys = [](std::vector<Qt::Key> ks) {
        return [ks](CMessageBoxDlg& b) {
            for (Qt::Key k : ks) QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &b, k);
        };
    };
    // Tab and Shift+Tab both have to reach Yes from No in one step, which holds only while these
    // two are the whole focus chain.
    const Case cases[] = {
        {"Enter", keys({Qt::Key_Return}), IDCANCEL},
        {"keypad Enter", keys({Qt::Key_Enter}), IDCANCEL},
        {"Space", keys({Qt::Key_Space}), IDCANCEL},
        {"Tab to Yes, then Enter", keys({Qt::Key_Tab, Qt::Key_Return}), IDOK},
        {"Shift+Tab to Yes, then Enter", keys({Qt::Key_Backtab, Qt::Key_Return}), IDOK},
        {"Shift+Tab to Yes, then Space", keys({Qt::Key_Backtab, Qt::Key_Space}), IDOK},
        {"a click on Yes", [](CMessageBoxDlg& b) { QTest::mouseClick(b.Item(CMessageBoxDlg::kYes), Qt::LeftButton); }, IDOK},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box;
        WhenShown([&](CMessageBoxDlg& b) {
            // Qt gives a widget the focus only in an active window, so the focus check and the key
            // presses have to wait for activation.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&b)) << c.name;
            EXPECT_TRUE(b.Item(CMessageBoxDlg::kNo)->hasFocus()) << c.name;
            EXPECT_EQ(Geometry(b, CMessageBoxDlg::kYes).topLeft(), QPoint(107, 201)) << "the pair keeps its places";
            c.act(b);
        }, box);
        // MB_DEFAULT_NO travels in the same mask as the buttons, so the placing must still
        // recognise the Yes and No pair with this extra bit set.
        EXPECT_EQ(ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_YES | MB_BUTTON_NO | MB_DEFAULT_NO, box, nullptr, "Same drive?", 0),
                  c.expected)
            << c.name;
    }
}

// The same-drive caution wraps to five lines at the box's width: drawn in the fixed box, its last line ran under Yes.
TEST(MessageBox, ALongTextGrowsTheBoxSoItEndsAboveTheButtons) {
    struct Case {
        const char* name;
        std::string text;
        uint16_t mask;
        bool grows;
    };
    // The caution comes from the program's own string table, so a longer wording is measured here
    // as well. The one-line case guards the other side: a short text must leave the height at 250.
    const Case cases[] = {
        {"the same-drive caution", velta::ui::LoadStr(147), MB_BUTTON_YES | MB_BUTTON_NO, true},
        {"ten lines under OK", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", MB_BUTTON_OK, true},
        {"one line", "Exit now?", MB_BUTTON_YES | MB_BUTTON_NO, false},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box;
        WhenShown([&](CMessageBoxDlg& b) {
            QLabel* text = b.ItemAs<QLabel>(CMessageBoxDlg::kText);
            // heightForWidth gives the height the wrapped text needs, which can exceed the label's
            // own height, so a text cut off by its label is noticed too.
            const int textBottom = text->y() + text->heightForWidth(text->width());
            const int buttonId = (c.mask & MB_BUTTON_OK) != 0 ? IDOK : CMessageBoxDlg::kYes;
            EXPECT_LT(textBottom, Geometry(b, buttonId).top()) << c.name;
            EXPECT_EQ(b.width(), 445) << c.name;
            EXPECT_EQ(b.height() > 250, c.grows) << c.name;
            // QRect::bottom() is top + height - 1, hence the + 1. In the box of normal height, 201
            // + 39 = 240, which is 250 - 10.
            EXPECT_EQ(Geometry(b, buttonId).bottom() + 1, b.height() - 10) << c.name << ": the buttons follow the bottom";
            b.EndDialog(IDCANCEL);
        }, box);
        ShowMessageBox(MB_WARNING_ICON, c.mask, box, nullptr, c.text, 0);
    }
}

TEST(MessageBox, OffsetsPicturesTitleAndReuseOverwriteEveryField) {
    // Both runs share this box, and the second passes different values for everything but the
    // button, so anything left from the first would show up.
    CMessageBoxDlg box;
    WhenShown([](CMessageBoxDlg& b) {
        EXPECT_EQ(Geometry(b, CMessageBoxDlg::kText), QRect(108, 122, 317, 115));  // 20 below its place
        EXPECT_EQ(Geometry(b, CMessageBoxDlg::kPicture), QRect(30, 88, 48, 48));
        EXPECT_TRUE(Shown(b, CMessageBoxDlg::kTitle));
        EXPECT_EQ(Geometry(b, CMessageBoxDlg::kTitle), QRect(30, 60, 365, 30));
        EXPECT_EQ(b.GetItemText(CMessageBoxDlg::kTitle), "Disk Image");
        EXPECT_EQ(b.GetItemText(CMessageBoxDlg::kText), "first");
        EXPECT_FALSE(b.ItemAs<QLabel>(CMessageBoxDlg::kPicture)->pixmap().isNull());
        b.EndDialog(IDOK);
    }, box);
    ShowMessageBox(MB_ERROR_ICON, MB_BUTTON_OK, box, "Disk Image", "first", 20);

    // A single-shot timer fires once, so the second run needs its own callback.
    WhenShown([](CMessageBoxDlg& b) {
        // Offset 0 brings the text back from 122 to 102, so offsets count from the template's
        // place and do not add up over runs.
        EXPECT_EQ(Geometry(b, CMessageBoxDlg::kText).topLeft(), QPoint(108, 102));
        EXPECT_FALSE(Shown(b, CMessageBoxDlg::kTitle));
        EXPECT_EQ(b.GetItemText(CMessageBoxDlg::kText), "second");
        EXPECT_TRUE(b.ItemAs<QLabel>(CMessageBoxDlg::kPicture)->pixmap().isNull()) << "icon kind 5 shows no picture";
        EXPECT_FALSE(b.mask().contains(QPoint(0, 0))) << "rounded corners";
        b.EndDialog(IDOK);
    }, box);
    ShowMessageBox(5, MB_BUTTON_OK, box, nullptr, "second", 0);
}

TEST(MessageBox, TheTestSeamAnswersWithoutShowing) {
    std::vector<MessageBoxRequest> seen;
    // The hook's return value becomes the answer of ShowMessageBox, so no callback is needed to
    // close the box. The request is copied for the checks after the call.
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return IDCANCEL;
    });
    CMessageBoxDlg box;
    EXPECT_EQ(ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_YES | MB_BUTTON_NO, box, nullptr, "Exit now?", 0), IDCANCEL);
    // The hook refers to a local vector and would outlive this test, so it is removed before
    // ASSERT_EQ, which can leave the function early.
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Exit now?");
    // The button mask reaches the hook unchanged: Yes and No together make 10.
    EXPECT_EQ(seen[0].buttons, 10u);
    EXPECT_EQ(seen[0].icon, 0);
}

}  // namespace
