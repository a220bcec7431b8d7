// The file list: the category flags, empty and wrong folders, Select and Deselect against the statistics, the sort
// arrows, the menus, and what a row looks like.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "platform/ui/Seams.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/FileListModel.h"
#include "views/filters/FileListSort.h"

using namespace velta::test;

namespace {

// A partition with two folders: "photos" holds files of 100 and 50 bytes and an empty sub folder,
// and "empty" holds nothing. The checked totals expected below, 2 files and 150 bytes, come from
// these sizes.
struct ListFixture {
    ListFixture() {
        root.reset(CreateFileSystemNode());
        part = AddPartition(root.get(), "C");
        folder = AddFolder(part, "photos");
        jpg = AddFile(folder, "a.jpg", 100);
        png = AddFile(folder, "b.png", 50);
        AddFolder(folder, "sub");
        empty = AddFolder(part, "empty");
        // Called once the tree is complete, so that the partition's statistics cover all of these
        // nodes before a test starts ticking them.
        part->RecomputeStatistics();
        list.resize(700, 300);
        list.show();
    }
    // Declared before the list on purpose: members are destroyed in reverse order, so the list
    // goes while the nodes it points to still exist.
    FileTreeHandle<CFileSystemNode> root;
    CFileSystemNode* part;
    CFileNode* folder;
    CFileNode* jpg;
    CFileNode* png;
    CFileNode* empty;
    CFileListCtrl list;
};

TEST(FileList, OnlyTheChosenCategoryIsListed) {
    ListFixture f;
    f.list.ShowDirectory(f.part, f.folder);
    EXPECT_EQ(f.list.ShownNodes().size(), 2u) << "all files, folders left out";
    CategoryFilter jpgOnly{};
    // The broad flags have to be off before one narrow flag can be tested; if one that covers
    // pictures stayed on, "b.png" would be listed too.
    jpgOnly.allFiles = jpgOnly.audioAll = jpgOnly.photoAll = jpgOnly.videoAll = 0;
    jpgOnly.photoJpg = 1;
    f.list.SetCategoryFilter(jpgOnly);
    // Shows the folder again after changing the filter, so the test does not depend on
    // SetCategoryFilter refilling the list by itself.
    f.list.ShowDirectory(f.part, f.folder);
    ASSERT_EQ(f.list.ShownNodes().size(), 1u);
    EXPECT_EQ(f.list.ShownNodes()[0], f.jpg);
    // Filling a list that is not empty selects its first row. The test on coloured names below has
    // to undo this before it looks at pixels.
    EXPECT_EQ(f.list.GetSelectedIndex(), 0);
}

TEST(FileList, EmptyFolderSelectsNothingAndAFileNodeChangesNothing) {
    ListFixture f;
    f.list.ShowDirectory(f.part, f.folder);
    // A file node is not a folder to show, so the call is ignored: the folder and the two rows
    // from before stay.
    f.list.ShowDirectory(f.part, f.jpg);
    EXPECT_EQ(f.list.ShownFolder(), f.folder);
    EXPECT_EQ(f.list.ShownNodes().size(), 2u);
    f.list.ShowDirectory(f.part, f.empty);
    EXPECT_EQ(f.list.Model().rowCount(), 0);
    EXPECT_EQ(f.list.GetSelectedIndex(), -1);
    // A row past the end gives null rather than reading beyond the list, and in an empty list row
    // 0 is already past the end.
    EXPECT_EQ(f.list.GetNodeAt(0), nullptr);
}

TEST(FileList, SelectAndDeselectAllKeepTheStatisticsAndNotifyOnce) {
    ListFixture f;
    f.list.CreateSelectButton();
    f.list.CreateDeselectButton();
    f.list.ShowDirectory(f.part, f.folder);
    QSignalSpy spy(&f.list, &CFileListCtrl::checksChanged);
    ASSERT_TRUE(f.list.OnCommand(CFileListCtrl::kSelectButton));
    // Two files were ticked but the signal came once, so it stands for the whole command and not
    // for a single node.
    EXPECT_EQ(spy.count(), 1);
    FileStatistics s{};
    ASSERT_TRUE(f.part->GetStatistics(&s));
    EXPECT_EQ(s.checkedFiles, 2u);
    EXPECT_EQ(s.checkedSize, 150u);
    // A count that walks the tree afresh, compared with the stored statistics, shows that the
    // totals kept by the partition have not drifted from the ticks on the nodes.
    const FileStatistics hand = CountByHand(f.part);
    EXPECT_EQ(s.checkedFiles, hand.checkedFiles);
    EXPECT_EQ(s.checkedSize, hand.checkedSize);
    EXPECT_EQ(CheckOf(f.folder), kCheckPartial) << "the empty sub folder is not ticked";
    f.list.OnCommand(CFileListCtrl::kSelectButton);  // all ticked: nothing changes, still recounted
    EXPECT_EQ(spy.count(), 2);
    ASSERT_TRUE(f.part->GetStatistics(&s));
    EXPECT_EQ(s.checkedFiles, 2u);
    // Goes through the real button instead of OnCommand, which also tests the connection from the
    // click to the command. The button exists only because it was created at the start of the
    // test.
    f.list.Button(CFileListCtrl::kDeselectButton)->click();
    ASSERT_TRUE(f.part->GetStatistics(&s));
    EXPECT_EQ(s.checkedFiles, 0u);
    EXPECT_EQ(CheckOf(f.jpg), kCheckNone);
    EXPECT_EQ(spy.count(), 3);
}

TEST(FileList, AClickOnABoxTicksOneFile) {
    ListFixture f;
    f.list.ShowDirectory(f.part, f.folder);
    QSignalSpy spy(&f.list, &CFileListCtrl::checksChanged);
    const QModelIndex first = f.list.Model().index(0, 0);
    // The event goes to the viewport, since that is the widget that receives the mouse in a
    // scrolling view and the one whose coordinates CheckRect uses. The centre of the box avoids
    // hitting the rest of the cell.
    QTest::mouseClick(f.list.List().viewport(), Qt::LeftButton, {}, f.list.List().CheckRect(first).center());
    EXPECT_EQ(CheckOf(f.list.GetNodeAt(0)), kCheckFull);
    EXPECT_EQ(CheckOf(f.list.GetNodeAt(1)), kCheckNone);
    EXPECT_EQ(spy.count(), 1);
    FileStatistics s{};
    ASSERT_TRUE(f.part->GetStatistics(&s));
    // The test itself does not recompute anything, so the total of 1 shows that a click on a box
    // updates the statistics as the buttons do.
    EXPECT_EQ(s.checkedFiles, 1u);
}

// Which way the arrow painted over the column's header points: +1 up, -1 down, 0 none.
int PaintedArrow(QHeaderView* header, int column) {
    // The section in viewport coordinates, so the grab holds this one header and an arrow over a
    // neighbouring column cannot be counted.
    const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
    const QImage shot = header->viewport()->grab(section).toImage();
    // The arrow sits in the 20 pixels at the section's right end; count its ink row by row.
    std::vector<int> widths;
    for (int y = 0; y < shot.height(); ++y) {
        int ink = 0;
        for (int x = std::max(0, shot.width() - 20); x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == QColor(0x50, 0x50, 0x50)) ++ink;
        }
        // Rows without ink are skipped, so the list starts at the arrow's top row and ends at its
        // bottom row wherever the arrow sits in the header's height.
        if (ink > 0) widths.push_back(ink);
    }
    // A direction needs two rows to compare; fewer count as no arrow.
    if (widths.size() < 2) return 0;
    // A triangle pointing up is narrow at the top: widths of 1, 3, 5 give 1 < 5 and so +1, while
    // 5, 3, 1 give -1.
    return widths.front() < widths.back() ? 1 : -1;
}

TEST(FileList, HeaderClicksSortUpThenDownAndMoveTheArrow) {
    ListFixture f;
    f.list.ShowDirectory(f.part, f.folder);
    QHeaderView* header = f.list.List().horizontalHeader();
    const auto click = [&](int column) {
        // Ten pixels in from the left edge keeps the press off the section border, where a header
        // would start a resize instead of a click.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    EXPECT_EQ(f.list.List().ArrowColumn(), -1) << "a fresh list is not sorted";
    // One step of a single run on the same list. The member first points to the fixture's pointer
    // for the node expected in row 0; null skips that check.
    struct Step {
        int column;  // the header clicked, or -1: the folder shown again
        CFileNode* const* first;
        int arrowColumn;
        int painted;  // +1 up, -1 down, 0 none
    };
    // The steps build on each other, so their order matters. The second click on Size turns the
    // order round, a click on Name starts ascending again, and showing the folder forgets the
    // sort. The last step proves that: Size begins with the 50-byte file again instead of
    // continuing from its earlier direction.
    const Step steps[] = {
        {kColumnSize, &f.png, kColumnSize, +1},  // ascending: the smaller first, up
        {kColumnSize, &f.jpg, kColumnSize, -1},  // descending: down
        {kColumnName, &f.jpg, kColumnName, +1},  // another column: ascending there, the size header bare
        {-1, nullptr, -1, 0},                    // refilled in the folder's order: no arrow
        {kColumnSize, &f.png, kColumnSize, +1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.column >= 0) click(s.column);
        else f.list.ShowDirectory(f.part, f.folder);
        if (s.first != nullptr) {
            EXPECT_EQ(f.list.ShownNodes()[0], *s.first) << "step " << i;
        }
        EXPECT_EQ(f.list.List().ArrowColumn(), s.arrowColumn) << "step " << i;
        // Looks at both headers in each step, so an arrow left behind on the previous column fails
        // as surely as a missing one.
        for (int c : {kColumnName, kColumnSize}) {
            EXPECT_EQ(PaintedArrow(header, c), c == s.arrowColumn ? s.painted : 0) << "step " << i << " column " << c;
        }
    }
    f.list.ClearList();
    EXPECT_EQ(f.list.List().ArrowColumn(), -1);
}

TEST(FileList, CellsAreEmptyWithoutTheirField) {
    ListFixture f;
    auto* p = static_cast<TestFileProperties*>(f.jpg->GetProperties());
    p->modified = 132539328000000000ULL;  // 2021-01-01 00:00:00
    // Date and time parts are written without leading zeros.
    EXPECT_EQ(FileListCellText(f.jpg, kColumnModified), "2021-1-1 0:0:0");
    EXPECT_EQ(FileListCellText(f.jpg, kColumnType), "jpg");
    EXPECT_EQ(FileListCellText(f.jpg, kColumnSize), "0.10 KB");
    // The time and size values are still stored; the cells go blank because their validity bits
    // are gone, not because the values are 0.
    p->valid = kValidName;
    EXPECT_EQ(FileListCellText(f.jpg, kColumnModified), "");
    EXPECT_EQ(FileListCellText(f.jpg, kColumnSize), "");
    EXPECT_EQ(FileListColumnTitle(kColumnAccessed), "Last Access Time");
    EXPECT_EQ(FileListColumnWidth(kColumnName), 180);
}

TEST(FileList, MenusOfTheFilesListAndTheResultsList) {
    ListFixture f;
    // The order of the commands is checked as well as their presence. The list without thumbnails
    // has 5004 in addition, just before the last entry.
    EXPECT_EQ(f.list.ContextMenuCommands(), (std::vector<int>{5002, 5003, 5001}));
    CFileListCtrl results;
    results.EnableThumbnails(false);
    EXPECT_EQ(results.ContextMenuCommands(), (std::vector<int>{5002, 5003, 5004, 5001}));
    std::vector<std::string> texts;
    // Takes the place of the real message box, which would wait for a user and block the test; the
    // returned 1 stands for the answer.
    velta::ui::SetMessageBoxHook([&](const velta::ui::MessageBoxRequest& r) {
        texts.push_back(r.text);
        return 1;
    });
    results.CreateViewButton();
    results.OnCommand(CFileListCtrl::kViewButton);
    // The hook refers to the local vector and would outlive it, so it is removed before the checks
    // and before the function can return.
    velta::ui::SetMessageBoxHook({});
    EXPECT_EQ(texts, std::vector<std::string>{"The Searching page does not support binary image."});
    // ASSERT, because the lines below index into the actions and must not run on an empty menu.
    ASSERT_EQ(f.list.ViewMenu().actions().size(), 2);
    EXPECT_EQ(f.list.ViewMenu().actions()[0]->text(), "List");
    EXPECT_TRUE(f.list.ViewMenu().actions()[0]->isChecked());
}

TEST(FileList, CompressedNamesAreBlueEncryptedGreenAndDeletedRowsCarryTheMark) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* part = AddPartition(root.get(), "C");
    CFileNode* folder = AddFolder(part, "f");
    // Wide letters give the names plenty of solid ink, so pixels near the full text colour are
    // certain to be found even with smoothed edges.
    AddFile(folder, "WWWWWWWWWWWW.bin", 1, kAttrCompressed);
    AddFile(folder, "WWWWWWWWWWWW.dat", 1, kAttrEncrypted, kStateDeleted);
    CFileListCtrl list;
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.ShowDirectory(part, folder);
    // Showing the folder selects the first row, and a highlight would change the colours of text
    // and background. Selection and current index are separate in Qt, so both are cleared.
    list.List().clearSelection();
    list.List().setCurrentIndex(QModelIndex());
    // Lets the repaint caused by clearing the selection happen before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = list.List().viewport()->grab().toImage();
    // Searches column 0 of the given row for one pixel that fits. The limits in the calls below
    // are loose on purpose, since smoothed text rarely has one exact colour.
    const auto hasColour = [&](int row, auto predicate) {
        const QRect r = list.List().visualRect(list.Model().index(row, 0));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (predicate(shot.pixelColor(x, y))) return true;
        return false;
    };
    EXPECT_TRUE(hasColour(0, [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; })) << "blue name";
    EXPECT_TRUE(hasColour(1, [](QColor c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; })) << "green name";
    EXPECT_TRUE(hasColour(1, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; })) << "red d";
    // The first file is not deleted, so its row must be free of red. This also shows that the red
    // found in the second row is the mark and not something common to all rows.
    EXPECT_FALSE(hasColour(0, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }));
}

}  // namespace
