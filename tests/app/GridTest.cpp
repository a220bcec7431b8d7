// The grid: cell limits, check-box clicks and their notifications, narrow cells, selection keys, pixel scrolling,
// the header kept in line sideways and column drags applied when they end.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

#include "app/controls/CExtendListCtrl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Drives a real grid widget with synthetic mouse, wheel and key events and compares its rows,
// offsets and notifications with worked values. Check-box changes arrive in this recorder as
// calls, while window messages arrive in a MessageCounter, so a test can tell the two channels
// apart. ShownGrid builds the columns and shows the grid; rows are added before Show() where a
// test needs their check rectangles, since those are read after a paint. Rectangles are in content
// coordinates and pass through ClientCentre before a click.
struct Recorder : ICheckBoxNotify {
    std::vector<std::tuple<int, int, int, int>> calls;
    void OnCheckBoxChanged(int checked, int row, int cell, int item) override { calls.emplace_back(checked, row, cell, item); }
};

// Counts the private messages a window receives.
class MessageCounter : public QObject, public IMessageHandler {
public:
    // Message numbers in order of arrival, so both a repeated and an unexpected message show up.
    std::vector<unsigned> seen;
    intptr_t OnMessage(unsigned msg, uintptr_t, intptr_t) override {
        seen.push_back(msg);
        return 0;
    }
    // Private messages are tried first; an event that DispatchMsg does not take goes on to the
    // normal QObject handling.
    bool event(QEvent* e) override { return DispatchMsg(e, *this) || QObject::event(e); }
};

// Makes a cell whose items are alike: a check box, the same text and the same receiver, which may
// be null. The count is not checked against the cell's item array; callers here pass 1 or 2.
GridCell CheckCell(int items, const char* text, ICheckBoxNotify* notify) {
    GridCell cell;
    cell.itemCount = items;
    for (int i = 0; i < items; ++i) {
        cell.items[i].hasCheckBox = 1;
        cell.items[i].SetText(text);
        cell.items[i].notify = notify;
    }
    return cell;
}

void Paint(CExtendListCtrl& grid) {
    // repaint() draws at once instead of queueing, so the layout a test reads next belongs to the
    // current column widths.
    grid.viewport()->repaint();
    QApplication::processEvents();
}

// The client point at the centre of a check rectangle (content coordinates).
QPoint ClientCentre(const CExtendListCtrl& grid, const QRect& content) {
    // Content coordinates do not move with scrolling. With a vertical offset of 30, a box centred
    // at content y 100 is clicked at client y 70.
    return content.center() - QPoint(grid.HorizontalOffset(), grid.VerticalOffset());
}

// Sends one wheel event straight to the viewport. A delta of 120 is one notch, and a negative one
// scrolls down.
void Wheel(CExtendListCtrl& grid, int delta) {
    const QPointF at(10, 100);
    QWheelEvent e(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &e);
}

struct ShownGrid {
    CExtendListCtrl grid;
    ShownGrid(QSize size, std::vector<int> columns) {
        // The third argument is the column's alignment code, taken in turn as 0, 1, 2, 0 and so
        // on.
        for (size_t i = 0; i < columns.size(); ++i) grid.InsertColumn("Column " + std::to_string(i), columns[i], static_cast<int>(i % 3));
        grid.resize(size);
    }
    void Show() {
        grid.show();
        // Waits for the window system to expose the window, so that the paint after it has a real
        // surface. The check is not fatal because it sits in a helper.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        Paint(grid);
    }
};

TEST(Grid, AddCellRefusesRowsOutOfRangeAndFullRows) {
    CExtendListCtrl grid;
    grid.InsertColumn("Name", 120, 0);
    grid.InsertColumn("Size", 80, 1);
    EXPECT_EQ(grid.InsertRow(), 0);
    // Row tops are content positions that count the header, so the first row starts at the
    // header's height and not at 0.
    EXPECT_EQ(grid.GetRow(0)->top, grid.HeaderHeight());
    EXPECT_EQ(grid.InsertRow(), 1);
    EXPECT_EQ(grid.GetRow(1)->top, grid.HeaderHeight() + kGridRowHeight);

    GridCell cell;
    cell.itemCount = 1;
    cell.items[0].SetText("a");
    // Returns 1 when the cell is taken and 0 when it is refused. Cells fill the columns from left
    // to right, so with two columns the third call has no place left.
    EXPECT_EQ(grid.AddCell(0, cell), 1);
    EXPECT_EQ(grid.AddCell(0, cell), 1);
    EXPECT_EQ(grid.AddCell(0, cell), 0) << "one cell per column";
    EXPECT_EQ(grid.AddCell(-1, cell), 0);
    EXPECT_EQ(grid.AddCell(2, cell), 0) << "row index at the row count";
    const GridRow* row = grid.GetRow(0);
    ASSERT_EQ(row->cells.size(), 2u);
    // The width and the text format come from the column the cell landed in; the cell passed in
    // set neither.
    EXPECT_EQ(row->cells[0].width, 120);
    EXPECT_EQ(row->cells[1].width, 80);
    EXPECT_EQ(row->cells[0].textFormat & (DT_RIGHT | DT_CENTER), 0u);
    EXPECT_EQ(row->cells[1].textFormat & (DT_RIGHT | DT_CENTER), static_cast<uint32_t>(DT_RIGHT));
    EXPECT_NE(row->cells[1].textFormat & DT_WORD_ELLIPSIS, 0u);
    // The refused calls must leave no trace in other rows, and a row without cells counts as
    // unchecked.
    EXPECT_TRUE(grid.GetRow(1)->cells.empty());
    EXPECT_EQ(grid.GetRow(1)->IsFirstCellChecked(), 0);
    EXPECT_EQ(grid.GetRow(2), nullptr);
    EXPECT_EQ(grid.GetRow(-1), nullptr);
    grid.DeleteAllRows();
    EXPECT_EQ(grid.GetRowCount(), 0);
}

TEST(Grid, ItemTextIsCutToItsBufferBetweenCharacters) {
    GridCellItem item;
    item.SetText(std::string(300, 'x'));
    // One byte of the buffer is kept for the terminating zero.
    EXPECT_EQ(std::string(item.text).size(), kGridItemTextSize - 1);
    // 262 ASCII bytes, then a two-byte character that would straddle the limit.
    item.SetText(std::string(262, 'y') + "\xC3\xA9" + "z");
    // Keeping only the first byte of the pair would leave broken UTF-8, so the whole character
    // goes, and the z after it too.
    EXPECT_EQ(std::string(item.text), std::string(262, 'y'));
}

TEST(Grid, ACheckBoxClickTogglesNotifiesOnceAndSelectsTheRow) {
    ShownGrid g(QSize(400, 200), {200, 150});
    Recorder rec;
    MessageCounter notifyWindow;
    g.grid.SetNotifyWindow(&notifyWindow);
    for (int r = 0; r < 3; ++r) {
        g.grid.InsertRow();
        g.grid.AddCell(r, CheckCell(1, "Part", &rec));
        // The second cell has two boxes, so a click must find the right item as well as the right
        // cell.
        g.grid.AddCell(r, CheckCell(2, "x", &rec));
    }
    g.Show();
    // Read after Show(), since the first paint has laid the boxes out by then.
    const QRect box = g.grid.GetRow(1)->cells[1].items[1].checkRect;
    ASSERT_TRUE(box.isValid());
    EXPECT_EQ(box.width(), 14);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, ClientCentre(g.grid, box));
    ASSERT_EQ(rec.calls.size(), 1u);
    // The order is checked, row, cell, item: the second box of the second cell in the second row
    // is now on.
    EXPECT_EQ(rec.calls[0], std::make_tuple(1, 1, 1, 1));
    EXPECT_EQ(g.grid.GetRow(1)->cells[1].items[1].checked, 1);
    EXPECT_EQ(g.grid.GetSelectedRow(), 1);
    EXPECT_TRUE(notifyWindow.seen.empty()) << "a left click sends no message";

    // A right click toggles the same way and then tells the notify window once.
    const QRect first = g.grid.GetRow(2)->cells[0].items[0].checkRect;
    QTest::mouseClick(g.grid.viewport(), Qt::RightButton, {}, ClientCentre(g.grid, first));
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], std::make_tuple(1, 2, 0, 0));
    EXPECT_EQ(g.grid.GetSelectedRow(), 2);
    EXPECT_EQ(g.grid.GetRow(2)->IsFirstCellChecked(), 1);
    EXPECT_EQ(notifyWindow.seen, std::vector<unsigned>{WM_SELECTION_CHANGED});

    // Outside every box only the selection moves; below the last row nothing happens.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(300, g.grid.GetRow(0)->top + 10));
    EXPECT_EQ(g.grid.GetSelectedRow(), 0);
    QTest::mouseClick(g.grid.viewport(), Qt::RightButton, {}, QPoint(300, g.grid.GetRow(2)->top + 40));
    EXPECT_EQ(g.grid.GetSelectedRow(), 0);
    EXPECT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(notifyWindow.seen.size(), 1u);

    // The selected row is filled with the selection colour.
    Paint(g.grid);
    const QImage shot = g.grid.viewport()->grab().toImage();
    // x = 340 is still inside the last column but clear of boxes and text, so the pixel shows the
    // plain row background.
    EXPECT_EQ(shot.pixelColor(340, g.grid.GetRow(0)->top + 10), QColor(193, 219, 255));
    EXPECT_EQ(shot.pixelColor(340, g.grid.GetRow(1)->top + 10), QColor(Qt::white));
}

TEST(Grid, ItemsANarrowCellLeftOutCannotBeToggledUntilItWidens) {
    ShownGrid g(QSize(400, 200), {200});
    Recorder rec;
    g.grid.InsertRow();
    g.grid.AddCell(0, CheckCell(2, "ab", &rec));
    g.Show();
    // Saved while the column is wide, because the narrow layout makes the item's own rectangle
    // invalid.
    const QRect wouldBe = g.grid.GetRow(0)->cells[0].items[1].checkRect;
    ASSERT_TRUE(wouldBe.isValid());

    // No mouse button is down on the header, so the new width reaches the cell at once, unlike
    // during a drag.
    g.grid.Header().resizeSection(0, 30);
    EXPECT_EQ(g.grid.GetRow(0)->cells[0].width, 30);
    Paint(g.grid);
    // The second item no longer fits in 30 pixels. Its invalid rectangle is what keeps a click at
    // the old place from toggling a box nobody can see.
    EXPECT_FALSE(g.grid.GetRow(0)->cells[0].items[1].checkRect.isValid());
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, ClientCentre(g.grid, wouldBe));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(g.grid.GetRow(0)->cells[0].items[1].checked, 0);

    g.grid.Header().resizeSection(0, 200);
    Paint(g.grid);
    // At the old width the layout is the same again, so the saved point hits the second box once
    // more.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, ClientCentre(g.grid, wouldBe));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], std::make_tuple(1, 0, 0, 1));
}

TEST(Grid, ColumnDragsReachTheCellsOnlyWhenTheyEnd) {
    ShownGrid g(QSize(400, 200), {100, 100});
    g.grid.InsertRow();
    g.grid.AddCell(0, CheckCell(1, "a", nullptr));
    g.grid.AddCell(0, CheckCell(1, "b", nullptr));
    g.Show();
    QWidget* headerArea = g.grid.Header().viewport();
    // The press only puts the header into its dragging state. x = 50 is the middle of the 100
    // pixel section, away from the edge that would start a real resize.
    QTest::mousePress(headerArea, Qt::LeftButton, {}, QPoint(50, 10));
    g.grid.Header().resizeSection(0, 160);  // what each move of the drag does
    EXPECT_EQ(g.grid.GetRow(0)->cells[0].width, 100) << "cells keep their widths during the drag";
    QTest::mouseRelease(headerArea, Qt::LeftButton, {}, QPoint(50, 10));
    // The release applies the final width, and only to the dragged column; the total becomes 160 +
    // 100 = 260.
    EXPECT_EQ(g.grid.GetRow(0)->cells[0].width, 160);
    EXPECT_EQ(g.grid.GetRow(0)->cells[1].width, 100);
    EXPECT_EQ(g.grid.Header().GetTotalWidth(), 260);
}

TEST(Grid, WheelKeysAndSizeScrollByPixels) {
    ShownGrid g(QSize(300, 200), {100});
    for (int r = 0; r < 100; ++r) {
        g.grid.InsertRow();
        g.grid.AddCell(r, CheckCell(1, "row", nullptr));
    }
    g.Show();
    // Resizing to the size it already has would send no event, so the grid goes one pixel up and
    // back to have its scroll pages worked out for the final size.
    g.grid.resize(300, 201);
    g.grid.resize(300, 200);
    QApplication::processEvents();
    ASSERT_EQ(g.grid.viewport()->height(), 200);
    EXPECT_EQ(g.grid.VerticalPage(), 200);
    EXPECT_EQ(g.grid.TotalHeight(), g.grid.HeaderHeight() + 100 * kGridRowHeight);
    // The single 100 pixel column fits in 300, and a page of 0 means there is nothing to scroll
    // sideways.
    EXPECT_EQ(g.grid.HorizontalPage(), 0);
    for (int i = 0; i < 3; ++i) Wheel(g.grid, -120);
    // Each notch moves 10 pixels, so three make 30, and the scroll bar must agree with the grid's
    // own offset.
    EXPECT_EQ(g.grid.VerticalOffset(), 30);
    EXPECT_EQ(g.grid.verticalScrollBar()->value(), 30);
    Wheel(g.grid, 120);
    EXPECT_EQ(g.grid.VerticalOffset(), 20);

    g.grid.resize(300, 220);
    QApplication::processEvents();
    EXPECT_EQ(g.grid.VerticalOffset(), 0) << "every size change goes back to the top";

    // Up on the first row and Down on the last change nothing.
    g.grid.SelectRow(g.grid.GetRow(0));
    QTest::keyClick(&g.grid, Qt::Key_Up);
    EXPECT_EQ(g.grid.GetSelectedRow(), 0);
    EXPECT_EQ(g.grid.VerticalOffset(), 0);
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(g.grid.GetSelectedRow(), 1);
    g.grid.SelectRow(g.grid.GetRow(99));
    const int atEnd = g.grid.VerticalOffset();
    // A row below the view is scrolled just far enough for its bottom edge to meet the bottom of
    // the viewport.
    EXPECT_EQ(atEnd, g.grid.GetRow(99)->top + kGridRowHeight - g.grid.viewport()->height()) << "scrolled into view";
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(g.grid.GetSelectedRow(), 99);
    EXPECT_EQ(g.grid.VerticalOffset(), atEnd);
    // Up from a row above the visible band brings it just under the header.
    g.grid.resize(300, 200);
    QApplication::processEvents();
    g.grid.OnVScroll(SB_THUMBTRACK, 500);
    g.grid.SelectRow(g.grid.GetRow(3));
    // The header covers the top of the viewport, so its height is taken off; otherwise the
    // selected row would lie hidden behind it.
    EXPECT_EQ(g.grid.VerticalOffset(), g.grid.GetRow(3)->top - g.grid.HeaderHeight());
}

TEST(Grid, ScrollCodesMoveWithinTheirRange) {
    ShownGrid g(QSize(300, 200), {100});
    for (int r = 0; r < 100; ++r) g.grid.InsertRow();
    g.Show();
    g.grid.resize(300, 201);
    g.grid.resize(300, 200);
    QApplication::processEvents();
    // The last offset at which the page is still full of content.
    const int max = g.grid.TotalHeight() - g.grid.VerticalPage();
    struct Step {
        int code, track, expected;
    };
    const Step steps[] = {
        {SB_LINEUP, 0, 0},           // already at the top
        {SB_LINEDOWN, 0, 10},
        {SB_PAGEDOWN, 0, 210},
        {SB_PAGEUP, 0, 10},
        {SB_THUMBTRACK, 1000, 1000},
        {SB_THUMBTRACK, 99999, max},  // clamped to total - page
        {SB_PAGEDOWN, 0, max},
        {SB_ENDSCROLL, 0, max},       // ignored
        {SB_THUMBTRACK, -5, 0},
    };
    // Each step starts from the offset the one before left, so the order matters: a line of 10,
    // then a page of 200 to 210, then a page back to 10.
    for (const Step& s : steps) {
        g.grid.OnVScroll(s.code, s.track);
        EXPECT_EQ(g.grid.VerticalOffset(), s.expected) << s.code << " " << s.track;
    }
}

TEST(Grid, WheelDoesNothingWhileEveryRowFits) {
    ShownGrid g(QSize(300, 200), {100});
    for (int r = 0; r < 3; ++r) g.grid.InsertRow();
    g.Show();
    // A page of 0 marks that all rows fit, and both the wheel and the scroll code must then leave
    // the offset alone.
    EXPECT_EQ(g.grid.VerticalPage(), 0);
    Wheel(g.grid, -120);
    g.grid.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(g.grid.VerticalOffset(), 0);
}

TEST(Grid, SidewaysScrollMovesTheHeaderWithTheColumns) {
    ShownGrid g(QSize(300, 200), {200, 200, 200});
    g.grid.InsertRow();
    g.Show();
    g.grid.resize(301, 200);
    g.grid.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(g.grid.HorizontalPage(), g.grid.viewport()->width());
    g.grid.OnHScroll(SB_THUMBTRACK, 50);
    EXPECT_EQ(g.grid.HorizontalOffset(), 50);
    EXPECT_EQ(g.grid.Header().offset(), 50);
    // The second column starts at 200 in the content, so at an offset of 50 it appears at 150.
    EXPECT_EQ(g.grid.Header().sectionViewportPosition(1), 150);
    EXPECT_EQ(g.grid.horizontalScrollBar()->value(), 50);
    // Dragging the scroll bar goes the same way.
    g.grid.horizontalScrollBar()->setValue(120);
    EXPECT_EQ(g.grid.HorizontalOffset(), 120);
    EXPECT_EQ(g.grid.Header().offset(), 120);
}

TEST(Grid, HeaderCaptionsAreBlue) {
    ShownGrid g(QSize(300, 200), {150, 150});
    g.Show();
    const QImage header = g.grid.Header().grab().toImage();
    int blue = 0;
    for (int y = 0; y < header.height(); ++y) {
        for (int x = 0; x < header.width(); ++x) {
            const QColor c = header.pixelColor(x, y);
            // Smoothed letter edges blend with the background, so only clearly blue pixels count,
            // and a handful of them is enough.
            if (c.blue() > 180 && c.red() < 90 && c.green() < 90) ++blue;
        }
    }
    EXPECT_GT(blue, 10);
    EXPECT_EQ(g.grid.Header().font().pixelSize(), 14);
}

}  // namespace
