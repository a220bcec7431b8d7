// The device view: which mouse and key actions tell the page what, capacity and row-height rules, the tooltip of a
// cut cell, out-of-range rows, and column drags with sideways scrolling that keep the header over the cells.
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/ParamName.h"
#include "views/devices/CDeviceSelectCtrl.h"

namespace {

// Tests the device table without any real disk: rows are added by hand and driven with synthetic
// Qt events. For the signal cases, DeviceTable builds a shown three-row control, Do turns each
// Step into events, and signal spies count what reaches the page. The remaining tests check the
// layout directly: capacity texts, stacked row heights, cut cells, scrolling, and a header that
// has to stay in line with the cells.
constexpr std::array<int, kDeviceIconKinds> kRowBitmaps = {213, 211, 212, 354, 353, 352, 358};

// The right button has separate press and release steps because they do different things: the
// press selects and the release asks for the menu. A left press includes its release.
enum class Act { LeftPress, RightPress, RightRelease, DoubleClick, KeyUp, KeyDown };

struct Step {
    Act act;
    int row;  // row to aim at; -1 below the rows, -2 right of the cells
};

// The three counts are the signals expected from the steps alone. RightPressSelectsReleaseAsks
// starts with no selection and expects 1, 0, 1: one change, no activation, one menu request, with
// row 0 selected.
struct SignalCase {
    const char* name;
    int preselected;  // -1: none
    std::vector<Step> steps;
    int selectionChanged, activated, contextRequested;
    int selectedAfter;
};

class DeviceTable {
public:
    DeviceTable() {
        ctrl = std::make_unique<CDeviceSelectCtrl>();
        ctrl->resize(700, 300);
        ctrl->View().LoadRowIcons(kRowBitmaps);
        for (int i = 0; i < 3; ++i) ctrl->View().AddDeviceRow({2, "Row " + std::to_string(i), 2048, "info", &data[i]});
        // The control has to be shown and laid out before PointOf can give positions that hit its
        // rows.
        ctrl->show();
        QApplication::processEvents();
    }
    CDeviceSelectView& View() { return ctrl->View(); }
    // Gives viewport coordinates, so a real row's middle is corrected by the scroll position. The
    // special rows aim 10 pixels past the table: its columns are 640 wide, so -2 lands at x = 650,
    // still inside the 700-pixel control.
    QPoint PointOf(int row) {
        if (row == -1) return QPoint(20, View().DocumentHeight() + 10);
        if (row == -2) return QPoint(View().DocumentWidth() + 10, View().Row(0).height / 2);
        const DeviceRow& r = View().Row(row);
        return QPoint(30, r.top + r.height / 2 - View().ScrollY());
    }
    void Do(const Step& s) {
        QWidget* vp = View().viewport();
        switch (s.act) {
        case Act::LeftPress: QTest::mousePress(vp, Qt::LeftButton, {}, PointOf(s.row)); QTest::mouseRelease(vp, Qt::LeftButton, {}, PointOf(s.row)); break;
        case Act::RightPress: QTest::mousePress(vp, Qt::RightButton, {}, PointOf(s.row)); break;
        case Act::RightRelease: QTest::mouseRelease(vp, Qt::RightButton, {}, PointOf(s.row)); break;
        case Act::DoubleClick: {
            // Sends the double-click event alone, without the presses that come with a real one,
            // so the case counts just what this event brings.
            QMouseEvent e(QEvent::MouseButtonDblClick, PointOf(s.row), vp->mapToGlobal(PointOf(s.row)), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(vp, &e);
            break;
        }
        // Keys go to the view itself, while the mouse events above go to its viewport, which is
        // where Qt's scroll areas receive them. The step's row is not used for keys.
        case Act::KeyUp: QTest::keyClick(&View(), Qt::Key_Up); break;
        case Act::KeyDown: QTest::keyClick(&View(), Qt::Key_Down); break;
        }
    }
    std::unique_ptr<CDeviceSelectCtrl> ctrl;
    int data[3] = {};
};

class DeviceViewSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(DeviceViewSignals, TellThePageOnlyWhatTheRulesSay) {
    const SignalCase& c = GetParam();
    DeviceTable t;
    // Selected before the spies are attached, so nothing that this call sends is counted.
    if (c.preselected >= 0) t.View().SelectRow(c.preselected);
    QSignalSpy changed(t.ctrl.get(), &CDeviceSelectCtrl::selectionChanged);
    QSignalSpy activated(t.ctrl.get(), &CDeviceSelectCtrl::activated);
    QSignalSpy context(t.ctrl.get(), &CDeviceSelectCtrl::contextRequested);
    for (const Step& s : c.steps) t.Do(s);
    EXPECT_EQ(changed.count(), c.selectionChanged);
    EXPECT_EQ(activated.count(), c.activated);
    EXPECT_EQ(context.count(), c.contextRequested);
    EXPECT_EQ(t.View().GetSelectedRow(), c.selectedAfter);
}

// Clicks outside the cells keep the selection, and without a selection neither a double click nor
// a right release tells the page anything. Arrow keys move silently: two Down keys from row 0 end
// on row 2 with no signal. At the first and last row they stay put, and with nothing selected they
// select nothing.
INSTANTIATE_TEST_SUITE_P(
    MouseAndKeys, DeviceViewSignals,
    ::testing::Values(
        SignalCase{"ClickOnSelectedRow", 1, {{Act::LeftPress, 1}}, 0, 0, 0, 1},
        SignalCase{"ClickOnOtherRow", 0, {{Act::LeftPress, 2}}, 1, 0, 0, 2},
        SignalCase{"ClickWithNoSelection", -1, {{Act::LeftPress, 0}}, 1, 0, 0, 0},
        SignalCase{"ClickBelowRowsKeepsSelection", 1, {{Act::LeftPress, -1}}, 0, 0, 0, 1},
        SignalCase{"ClickRightOfCellsKeepsSelection", 2, {{Act::LeftPress, -2}}, 0, 0, 0, 2},
        SignalCase{"ClickBelowWithNoSelection", -1, {{Act::LeftPress, -1}}, 0, 0, 0, -1},
        SignalCase{"RightPressSelectsReleaseAsks", -1, {{Act::RightPress, 0}, {Act::RightRelease, 0}}, 1, 0, 1, 0},
        SignalCase{"RightPressOnSelectedRowOnlyAsks", 0, {{Act::RightPress, 0}, {Act::RightRelease, 0}}, 0, 0, 1, 0},
        SignalCase{"RightReleaseWithNoSelection", -1, {{Act::RightRelease, -1}}, 0, 0, 0, -1},
        SignalCase{"DoubleClickWithNoSelection", -1, {{Act::DoubleClick, -1}}, 0, 0, 0, -1},
        SignalCase{"DoubleClickWithSelection", 0, {{Act::DoubleClick, 0}}, 0, 1, 0, 0},
        SignalCase{"UpOnFirstRow", 0, {{Act::KeyUp, 0}}, 0, 0, 0, 0},
        SignalCase{"DownOnLastRow", 2, {{Act::KeyDown, 0}}, 0, 0, 0, 2},
        SignalCase{"DownMovesWithoutTelling", 0, {{Act::KeyDown, 0}, {Act::KeyDown, 0}}, 0, 0, 0, 2},
        SignalCase{"UpMovesWithoutTelling", 2, {{Act::KeyUp, 0}}, 0, 0, 0, 1},
        SignalCase{"ArrowsWithNoSelection", -1, {{Act::KeyDown, 0}, {Act::KeyUp, 0}}, 0, 0, 0, -1}),
    velta::test::ParamName());

struct CapacityCase {
    const char* name;
    uint64_t sectors;
    const char* text;
};

class DeviceViewCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(DeviceViewCapacity, ShowsTheSizeOfTheSectors) {
    CDeviceSelectCtrl ctrl;
    ctrl.View().AddDeviceRow({2, "disk", GetParam().sectors, "", nullptr});
    EXPECT_EQ(ctrl.View().Row(0).cells[1].text, GetParam().text);
}

// One sector is 512 bytes, shown as 0.50 KB. 2^32 sectors make 2^41 bytes, or 2048 GB, and such a
// count no longer fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, DeviceViewCapacity,
                         ::testing::Values(CapacityCase{"NoSectorsIsEmpty", 0, ""}, CapacityCase{"OneSector", 1, "0.50 KB"},
                                           CapacityCase{"TwoTebibytes", uint64_t{1} << 32, "2048.00 GB"},
                                           CapacityCase{"SixteenMebibytes", 32768, "16.00 MB"}),
                         velta::test::ParamName());

TEST(DeviceView, RowsStackAndGrowForIconsAndLineFeeds) {
    CDeviceSelectCtrl ctrl;
    CDeviceSelectView& view = ctrl.View();
    view.LoadRowIcons(kRowBitmaps);
    // Taken from the view's own font, so the expected heights hold with whatever font is
    // installed.
    const int line = QFontMetrics(view.RowFont()).height();
    view.AddDeviceRow({-1, "plain", 0, "", nullptr});
    view.AddDeviceRow({2, "with icon", 0, "", nullptr});
    view.AddDeviceRow({7, "two", 0, "a\nb", nullptr});
    ASSERT_EQ(view.GetRowCount(), 3);
    EXPECT_EQ(view.Row(0).height, line);
    EXPECT_EQ(view.Row(0).cells[0].icon, nullptr);
    ASSERT_NE(view.Row(1).cells[0].icon, nullptr);
    // An icon needs its own height plus 10 pixels; the text line decides when it is taller.
    EXPECT_EQ(view.Row(1).height, std::max(line, view.Row(1).cells[0].icon->height() + 10));
    EXPECT_EQ(view.Row(2).cells[0].icon, nullptr) << "kind 7 has no icon";
    EXPECT_GE(view.Row(2).height, 2 * line);
    EXPECT_EQ(view.Row(1).top, view.Row(0).height);
    EXPECT_EQ(view.Row(2).top, view.Row(0).height + view.Row(1).height);
    EXPECT_EQ(view.DocumentHeight(), view.Row(2).top + view.Row(2).height);
    EXPECT_EQ(view.DocumentWidth(), 250 + 150 + 240);

    // Removing the first row has to move the others up: the icon row now starts at 0 and the
    // two-line row directly below it.
    view.RemoveRow(0);
    EXPECT_EQ(view.Row(0).top, 0);
    EXPECT_EQ(view.Row(1).top, view.Row(0).height);
}

TEST(DeviceView, ACellTooNarrowForItsTextGivesItWholeForTheTooltip) {
    CDeviceSelectCtrl ctrl;
    CDeviceSelectView& view = ctrl.View();
    const std::string note = "4096-byte sectors: partitions and file systems are not read; RAW carving still works";
    view.AddDeviceRow({-1, "* :   (RAW)", 131072, "loop0\n" + note, nullptr});
    view.AddDeviceRow({-1, "C : CARD  (FAT32)", 2048, "Acme  Stick", nullptr});
    // The third column starts at 250 + 150 = 400, so x = 420 lies 20 pixels inside it.
    const int information = 250 + 150 + 20;
    // The long second line is what does not fit, yet the whole text comes back, first line
    // included.
    EXPECT_EQ(view.CutTextAt(QPoint(information, view.Row(0).height / 2)), "loop0\n" + note);
    EXPECT_EQ(view.CutTextAt(QPoint(20, view.Row(0).height / 2)), "") << "the name fits";
    EXPECT_EQ(view.CutTextAt(QPoint(information, view.Row(1).top + 2)), "");
    EXPECT_EQ(view.CutTextAt(QPoint(information, view.DocumentHeight() + 5)), "") << "below the rows";
}

TEST(DeviceView, OutOfRangeRowsChangeNothing) {
    CDeviceSelectCtrl ctrl;
    int a = 0, b = 0;
    ctrl.View().AddDeviceRow({2, "a", 1, "", &a});
    ctrl.View().AddDeviceRow({2, "b", 1, "", &b});
    // With two rows, -1 and 2 are the nearest invalid indexes on either side.
    for (int index : {-1, 2}) {
        ctrl.View().RemoveRow(index);
        EXPECT_EQ(ctrl.View().GetRowCount(), 2);
        EXPECT_EQ(ctrl.View().GetRowData(index), nullptr);
        ctrl.View().SelectRow(index);
        EXPECT_EQ(ctrl.View().GetSelectedRow(), -1);
    }
    EXPECT_EQ(ctrl.View().GetRowData(1), &b);
    ctrl.View().SelectRow(1);
    ctrl.View().ClearSelection();
    EXPECT_EQ(ctrl.View().GetSelectedRow(), -1);
    ctrl.View().RemoveAllRows();
    EXPECT_EQ(ctrl.View().GetRowCount(), 0);
    EXPECT_EQ(ctrl.View().DocumentHeight(), 0);
}

TEST(DeviceView, SelectingScrollsTheRowIntoView) {
    CDeviceSelectCtrl ctrl;
    ctrl.resize(700, 120);
    for (int i = 0; i < 20; ++i) ctrl.View().AddDeviceRow({-1, "row", 0, "", nullptr});
    ctrl.show();
    QApplication::processEvents();
    CDeviceSelectView& view = ctrl.View();
    view.SelectRow(19);
    const DeviceRow& last = view.Row(19);
    // Scrolls just far enough for the row's lower edge to meet the bottom of the viewport.
    EXPECT_EQ(view.ScrollY(), last.top + last.height - view.viewport()->height());
    view.SelectRow(0);
    EXPECT_EQ(view.ScrollY(), 0);
}

TEST(DeviceView, ColumnDragWidensEveryRowAndTheHeaderFollowsSideways) {
    CDeviceSelectCtrl ctrl;
    ctrl.resize(500, 200);
    for (int i = 0; i < 3; ++i) ctrl.View().AddDeviceRow({-1, "row", 0, "", nullptr});
    ctrl.show();
    QApplication::processEvents();
    EXPECT_EQ(ctrl.Header().geometry(), QRect(0, 0, 500, 20));
    EXPECT_EQ(ctrl.View().geometry(), QRect(0, 20, 500, 180));

    QWidget* handle = ctrl.Header().viewport();
    // One pixel inside the right border of the first column, where a press takes hold of the
    // border and not of the section.
    const int edge = ctrl.Header().sectionViewportPosition(0) + ctrl.Header().sectionSize(0) - 1;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(edge, 10));
    // Built by hand to look like a move during a drag: no button changes, but the left one is
    // held.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 80, 10), handle->mapToGlobal(QPointF(edge + 80, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(ctrl.View().Row(0).cells[0].width, 250) << "cells follow when the drag ends";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(edge + 80, 10));
    QApplication::processEvents();
    // 250 + 80 pixels of drag. The cells take this width once the button is released.
    ASSERT_EQ(ctrl.Header().sectionSize(0), 330);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ctrl.View().Row(i).cells[0].width, 330);
    EXPECT_EQ(ctrl.View().DocumentWidth(), 330 + 150 + 240);

    // The table is now 720 wide in a 500-pixel control, so there is room to scroll by 60, and the
    // header's offset must follow.
    ctrl.View().horizontalScrollBar()->setValue(60);
    QApplication::processEvents();
    EXPECT_EQ(ctrl.View().ScrollX(), 60);
    EXPECT_EQ(ctrl.Header().offset(), 60);

    ctrl.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(ctrl.Header().width(), 500) << "the header never shrinks";
}

TEST(DeviceView, TheHeaderSpansATableWiderThanItsColumns) {
    CDeviceSelectCtrl ctrl;
    ctrl.resize(900, 200);
    ctrl.show();
    QApplication::processEvents();
    ASSERT_EQ(ctrl.Header().length(), 250 + 150 + 240);
    const QImage header = ctrl.Header().viewport()->grab().toImage();
    // The columns end at 640, leaving 260 pixels to look at. The width check also makes sure that
    // image pixels equal widget pixels, which the fixed positions below depend on.
    ASSERT_EQ(header.width(), 900);
    // Past the last column the header goes on in the look of its items, not in the empty ground below it.
    const int y = header.height() / 2;
    EXPECT_EQ(header.pixel(850, y), header.pixel(630, y)) << "an empty stretch of the last item";
    // The table has no rows, so this pixel of the view is plain ground and must differ from the
    // header.
    EXPECT_NE(header.pixel(850, y), ctrl.View().viewport()->grab().toImage().pixel(850, 5));
}

}  // namespace
