// The partition grid: suggestion texts at their limits, which suggested rows start checked under the pre-check
// limit (and show in the layout), option boxes that tell the page only once it listens, and the row's own box.
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "support/ParamName.h"
#include "views/partitions/CLostPartitionCtrlContainer.h"

namespace {

// Checks the partition grid on its own and inside the container that pairs it with the disk
// layout. Item makes candidates with predictable names and sectors, and two parameterised suites
// run over tables of ranks and pre-check limits. ShownGrid puts a painted grid on screen and
// clicks its boxes by their stored rectangles. A tick on a row must also appear in the layout,
// which LayoutBoxes counts, whereas a click on an option box is reported through optionChanged.
struct SuggestionCase {
    const char* name;
    double rank, threshold;
    const char* text;
};

class PartitionSuggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(PartitionSuggestion, NamesTheRank) {
    EXPECT_EQ(GetSuggestionText(GetParam().rank, GetParam().threshold), GetParam().text);
}

// The high mark is tested first and must be exceeded: 0.995 is High, 0.99 is not. After that the
// threshold decides, and a rank equal to it is Medium. A rank of 1.0 is High even under a
// threshold of 2.0, so the threshold does not hold back a full rank.
INSTANTIATE_TEST_SUITE_P(Ranks, PartitionSuggestion,
                         ::testing::Values(SuggestionCase{"AboveTheHighMark", 0.995, 0.5, "High"},
                                           SuggestionCase{"HighMarkItselfIsMedium", 0.99, 0.5, "Medium"},
                                           SuggestionCase{"HighMarkBelowThresholdIsLow", 0.99, 0.995, "Low"},
                                           SuggestionCase{"AtTheThreshold", 0.5, 0.5, "Medium"},
                                           SuggestionCase{"BelowTheThreshold", 0.49, 0.5, "Low"},
                                           SuggestionCase{"FullRankOverAnyThreshold", 1.0, 2.0, "High"}),
                         velta::test::ParamName());

// Starts lie 1000 sectors apart and each item spans about 4096, so neighbours overlap: item 0 runs
// from 2048 to 6143 and item 1 from 3048 to 7143. The overlap test further down relies on this.
PartitionListItem Item(int index, int kind, int options = 0) {
    PartitionListItem item;
    std::snprintf(item.name, sizeof item.name, "Partition %d FAT32", index + 1);
    item.fileSystem = 2;
    item.firstSector = 2048 + static_cast<uint64_t>(index) * 1000;
    item.endSector = item.firstSector + 4095;
    item.rank = 0.5;
    item.kind = kind;
    item.optionCount = options;
    for (int i = 0; i < options; ++i) std::snprintf(item.options[i].text, sizeof item.options[i].text, "option %d", i);
    return item;
}

// Adds up the boxes of all rows, because overlapping partitions are spread over several rows; the
// number of rows would not tell how many partitions are drawn.
int LayoutBoxes(CPartitionLayoutFrame& frame) {
    int boxes = 0;
    for (const auto& row : frame.View().Bands().Rows()) boxes += static_cast<int>(row->boxes.size());
    return boxes;
}

struct PreCheckCase {
    const char* name;
    int limit;
    std::vector<int> checked;
};

class PartitionPreCheck : public ::testing::TestWithParam<PreCheckCase> {};

TEST_P(PartitionPreCheck, ChecksSuggestedRowsUpToTheLimit) {
    CLostPartitionCtrlContainer container;
    container.resize(700, 400);
    container.Layout().SetLayoutDevice({"disk", kLayoutDisk, 100000});
    container.Grid().SetPreCheckLimit(GetParam().limit);
    // Row 1 is of kind 0 and is passed over without using up the limit. With a limit of 4 the rows
    // 0, 2, 3 and 4 are ticked, and row 5 stays clear although it is of kind 1. With a limit of 1
    // it is just row 0.
    const int kinds[] = {1, 0, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) container.Grid().AddFoundPartition(Item(i, kinds[i]));
    std::vector<int> checked;
    for (int i = 0; i < 6; ++i) {
        if (container.Grid().IsPartitionChecked(i)) checked.push_back(i);
    }
    EXPECT_EQ(checked, GetParam().checked);
    EXPECT_EQ(container.Grid().GetCheckedCount(), static_cast<int>(GetParam().checked.size()));
    EXPECT_EQ(LayoutBoxes(container.Layout()), static_cast<int>(GetParam().checked.size()));
    // The rows run from 0 to 5; an index just outside on either side answers 0, the same as an
    // unticked row.
    EXPECT_EQ(container.Grid().IsPartitionChecked(-1), 0);
    EXPECT_EQ(container.Grid().IsPartitionChecked(6), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, PartitionPreCheck,
                         ::testing::Values(PreCheckCase{"One", 1, {0}}, PreCheckCase{"Four", 4, {0, 2, 3, 4}}),
                         velta::test::ParamName());

TEST(PartitionGrid, RowsShowSizeSuggestionOptionsAndCounts) {
    CMultipleChoosePartitionListCtrl grid;
    grid.SetRankThreshold(0.4);
    PartitionListItem item = Item(0, 2, 2);
    // Larger than a signed 32-bit number can hold (2147483647), so the cell shows the right figure
    // only if the count is printed as unsigned.
    item.filesMatch = 4000000000u;
    item.folderMatch = 7;
    grid.AddFoundPartition(item);
    grid.AddFoundPartition(Item(1, 0, 0));
    const GridRow* row = grid.Grid().GetRow(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->cells.size(), 6u);
    EXPECT_STREQ(row->cells[0].items[0].text, "Partition 1 FAT32");
    EXPECT_EQ(row->cells[0].textColor, velta::ui::RGB(160, 109, 0));
    EXPECT_EQ(row->IsFirstCellChecked(), 0) << "only kind 1 starts checked";
    EXPECT_STREQ(row->cells[1].items[0].text, "2.00 MB");
    // The item's rank of 0.5 reaches the threshold of 0.4 set above but not the high mark.
    EXPECT_STREQ(row->cells[2].items[0].text, "Medium");
    EXPECT_EQ(row->cells[3].itemCount, 2);
    EXPECT_STREQ(row->cells[3].items[1].text, "option 1");
    EXPECT_STREQ(row->cells[4].items[0].text, "4000000000");
    EXPECT_STREQ(row->cells[5].items[0].text, "7");
    EXPECT_EQ(grid.Grid().GetRow(1)->cells[3].itemCount, 0) << "no options, an empty cell";
    EXPECT_EQ(grid.Grid().GetRow(1)->cells[0].textColor, 0u);
    EXPECT_EQ(grid.GetPartitionInfo(-1), nullptr);
    EXPECT_EQ(grid.GetPartitionInfo(2), nullptr);
    grid.RemoveAllPartitions();
    EXPECT_EQ(grid.Grid().GetRowCount(), 0);
    EXPECT_EQ(grid.GetCheckedCount(), 0);
}

class ShownGrid {
public:
    ShownGrid() {
        container.resize(760, 400);
        container.Layout().SetLayoutDevice({"disk", kLayoutDisk, 100000});
        container.Grid().AddFoundPartition(Item(0, 1, 2));
        container.Grid().AddFoundPartition(Item(1, 0, 1));
        container.show();
        QApplication::processEvents();
        // Click reads a box's place from checkRect and gives up on an empty one, so the grid is
        // laid out and painted before a test uses it.
        container.Grid().Grid().viewport()->repaint();
        QApplication::processEvents();
    }
    void Click(int row, int cell, int item) {
        CExtendListCtrl& g = container.Grid().Grid();
        const QRect r = g.GetRow(row)->cells[static_cast<size_t>(cell)].items[item].checkRect;
        // A failed ASSERT leaves just this helper, not the test that called it; the caller goes on
        // and its own checks fail as well.
        ASSERT_FALSE(r.isEmpty());
        // checkRect is measured in the scrolled content, while mouse events use viewport
        // coordinates, so the scroll offsets are taken off.
        const QPoint at = r.center() - QPoint(g.HorizontalOffset(), g.VerticalOffset());
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
        g.viewport()->repaint();
        QApplication::processEvents();
    }
    CLostPartitionCtrlContainer container;
};

TEST(PartitionGrid, EveryTitleFitsItsColumn) {
    CMultipleChoosePartitionListCtrl grid;
    CExtendHeaderCtrl& header = grid.Grid().Header();
    const QFontMetrics fm(header.font());
    // Each title needs a header margin on both sides, hence twice the metric. It is read from the
    // header's own style and font, so the check holds whatever theme is in use.
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    ASSERT_EQ(header.count(), 6);
    for (int c = 0; c < header.count(); ++c) {
        const QString title = header.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(header.sectionSize(c), fm.horizontalAdvance(title) + margins) << title.toStdString();
    }
    EXPECT_EQ(header.sectionSize(0), 160) << "a column its title fits keeps its width";
}

TEST(PartitionGrid, OptionBoxesTellThePageOnlyOnceItListens) {
    ShownGrid t;
    CMultipleChoosePartitionListCtrl& grid = t.container.Grid();
    // The spy listens from the start, so the zero after the first click shows that the grid itself
    // kept quiet until a page was set.
    QSignalSpy spy(&grid, &CMultipleChoosePartitionListCtrl::optionChanged);
    t.Click(0, 3, 1);
    EXPECT_EQ(grid.Grid().GetRow(0)->cells[3].items[1].checked, 1) << "the box toggles";
    EXPECT_EQ(spy.count(), 0);

    QObject page;
    // A bare object is enough: the signal depends on a window having been set, and the page does
    // nothing with it here.
    grid.SetOptionWindow(&page);
    t.Click(1, 3, 0);
    ASSERT_EQ(spy.count(), 1);
    const OptionClick click = spy.at(0).at(0).value<OptionClick>();
    EXPECT_EQ(click.row, 1);
    EXPECT_EQ(click.column, 3);
    EXPECT_EQ(click.item, 0);
    EXPECT_EQ(click.checked, 1);
    EXPECT_EQ(grid.Items()[1].options[0].checked, 0) << "the page changes the candidate, not the grid";
}

TEST(PartitionGrid, TheRowsOwnBoxAddsAndRemovesItsLayoutBox) {
    ShownGrid t;
    EXPECT_EQ(LayoutBoxes(t.container.Layout()), 1);
    // Row 0 is of kind 1 and starts ticked, so the first click clears it and its layout box goes.
    // The next two clicks tick both rows.
    t.Click(0, 0, 0);
    EXPECT_EQ(t.container.Grid().IsPartitionChecked(0), 0);
    EXPECT_EQ(LayoutBoxes(t.container.Layout()), 0);
    t.Click(0, 0, 0);
    t.Click(1, 0, 0);
    EXPECT_EQ(LayoutBoxes(t.container.Layout()), 2);
    EXPECT_EQ(t.container.Layout().View().Bands().Rows().size(), 2u) << "the two rows overlap";
}

TEST(PartitionGrid, LowerPaneKeepsItsSize) {
    CLostPartitionCtrlContainer container;
    EXPECT_EQ(container.Splitter().Layout().mode, 1);
    EXPECT_EQ(container.Splitter().Layout().fixedPane, 1);
    // The pane starts at its minimum of 100, so it can be enlarged up to 340 but not made smaller.
    EXPECT_EQ(container.Splitter().Layout().size, 100);
    EXPECT_EQ(container.Splitter().Layout().minimum, 100);
    EXPECT_EQ(container.Splitter().Layout().maximum, 340);
}

}  // namespace
