// The properties of a volume, a folder and a file reached from their right-click menus, and the file page's
// totals after a category change and after a recovery, on a FAT32 volume at sector 2048 of a partitioned image.
#include <QTreeView>
#include <filesystem>

#include "WizardTestSupport.h"
#include "app/UiHelpers.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "support/MenuPick.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/FileCategoryBoxes.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

// Runs the wizard on a cached FAT32 image through simulated clicks and compares menu entries,
// dialog rows and total texts with what the image holds. Each test starts from the frame made in
// SetUp and moves to the page it needs with ToDevicePage or ToFilePage; the tree, list and totals
// helpers read the file page, so they come after ToFilePage. The chooser answers the folder
// question with its folder field, which is empty until a test sets it, and gives an empty path for
// open and save.
class FolderChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return folder; }
    std::string folder;
};

class PropertiesAndTotals : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        const std::string fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        ASSERT_FALSE(fixture.empty()) << why;
        StartFrame(fixture + "/fat32.img");
        chooser = std::make_shared<FolderChooser>();
        velta::ui::SetFileChooser(chooser);
    }
    void TearDown() override {
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    CDeviceSelectView& Volumes() { return Sheet().DeletePage().DeviceView(); }
    void ToDevicePage() {
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
        ASSERT_GE(Volumes().GetRowCount(), 1);
    }
    void ToFilePage() {
        ToDevicePage();
        Volumes().SelectRow(0);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    }
    CFileTreeCtrl& Tree() { return *Sheet().FilePage().Browser().Tree(); }
    CFileListCtrl& List() { return Sheet().FilePage().FileList(); }
    // The tree item of the folder of that name, found by walking the model.
    QModelIndex TreeItem(const std::string& name, const QModelIndex& under = {}) {
        FileTreeModel& model = Tree().Model();
        for (int r = 0; r < model.rowCount(under); ++r) {
            const QModelIndex at = model.index(r, 0, under);
            // Expanded before the search goes below it: the model loads children on demand, and a
            // row under a collapsed parent has no rectangle on screen for a later click.
            Tree().Tree().expand(at);
            const CFileNode* n = model.NodeAt(at);
            // An item is compared before its children, and the first match in depth-first order
            // wins: a D inside the first folder is returned before a D that is a later sibling of
            // that folder.
            if (n != nullptr && n->GetProperties() != nullptr && name == n->GetProperties()->GetName()) return at;
            const QModelIndex below = TreeItem(name, at);
            if (below.isValid()) return below;
        }
        return {};
    }
    FileStatistics Totals() {
        FileStatistics s{};
        // The statistics are worked out again first, so that the figures follow the ticks as they
        // stand now and not an earlier count.
        Sheet().FilePage().Root()->RecomputeStatistics();
        Sheet().FilePage().Root()->GetStatistics(&s);
        return s;
    }
    std::string SelectedText(const FileStatistics& s) {
        return "Selected " + FormatByteSize(static_cast<int64_t>(s.checkedSize)) + " in " + std::to_string(s.checkedFiles) + " files";
    }

    // Shared with the user interface, so a test can still set the folder after the chooser has
    // been installed.
    std::shared_ptr<FolderChooser> chooser;
};

TEST_F(PropertiesAndTotals, AVolumeRowShowsWhereTheVolumeLies) {
    ToDevicePage();
    QWidget* rows = Volumes().viewport();
    // A point in viewport coordinates, halfway down the first row, so that the click lands on the
    // row whatever its height.
    const QPoint onFirst(40, Volumes().Row(0).top + Volumes().Row(0).height / 2);
    const MenuPick pick = PickFromMenu([&] { QTest::mouseClick(rows, Qt::RightButton, {}, onFirst); }, "Properties");
    EXPECT_EQ(pick.entries, (std::vector<std::string>{"Recover", "Properties"}));
    EXPECT_EQ(pick.title, "Scan Partition Properties");
    // The partition table of the image: start=2048, size=131072.
    EXPECT_EQ(pick.rows, (std::vector<std::pair<std::string, std::string>>{{"Total Sector", "131072"}, {"Start Sector", "2048"}}));
}

TEST_F(PropertiesAndTotals, AFolderAndAFileShowTheirFatRows) {
    ToFilePage();
    const QModelIndex folder = TreeItem("D");
    ASSERT_TRUE(folder.isValid());
    // Scrolled into view first, because visualRect gives viewport coordinates and the click must
    // land inside the viewport.
    Tree().Tree().scrollTo(folder);
    const QPoint onFolder = Tree().Tree().visualRect(folder).center();
    MenuPick pick = PickFromMenu([&] { RightClickForMenu(Tree().Tree().viewport(), onFolder); }, "Properties");
    EXPECT_EQ(pick.entries, (std::vector<std::string>{"Properties"}));
    EXPECT_EQ(pick.title, "Properties");
    EXPECT_EQ(RowValue(pick, "Name"), "D");
    // RowValue answers with this placeholder when the dialog has no such row, so the check asks
    // for the row to exist without fixing its value.
    EXPECT_NE(RowValue(pick, "Cluster"), "<no row Cluster>") << "the rows of a FAT folder";
    EXPECT_EQ(RowValue(pick, "Deleted"), "No") << "the folder stayed; its picture went";
    // The right click selected the folder, whose deleted picture the list now shows.
    ASSERT_EQ(List().ShownNodes().size(), 1u);
    const QRect row = List().List().visualRect(List().Model().index(0, 1));
    pick = PickFromMenu([&] { RightClickForMenu(List().List().viewport(), row.center()); }, "Properties");
    EXPECT_EQ(pick.entries, (std::vector<std::string>{"Preview", "Recover", "Properties"}));
    // The expected name is read from the list's own node, since deleting a file on FAT overwrites
    // the first character of its short name.
    EXPECT_EQ(RowValue(pick, "Name"), List().GetNodeAt(0)->GetProperties()->GetName()) << "the file of the row";
    EXPECT_EQ(RowValue(pick, "Deleted"), "Yes");
    EXPECT_NE(RowValue(pick, "Lay out"), "<no row Lay out>") << "a FAT file lists its runs";
}

TEST_F(PropertiesAndTotals, TotalsNameTheTickedFilesAfterACategoryChangeAndARecovery) {
    ToFilePage();
    // Ticking the top item ticks what lies below it, here the two deleted files.
    Tree().ToggleItemCheck(Tree().Model().index(0, 0));
    const FileStatistics ticked = Totals();
    ASSERT_EQ(ticked.checkedFiles, 2u);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), SelectedText(ticked));
    // JPG off: the list shows PNG and other pictures only, and both deleted files stay ticked.
    Click(&Sheet().FilePage().Box(kBoxAllFile + 2));
    // Switching one category off must clear the all-files box too; this also shows that the click
    // took effect before the totals are compared.
    ASSERT_FALSE(Sheet().FilePage().Boxes().Checked(kBoxAllFile));
    EXPECT_EQ(Totals().checkedFiles, 2u);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), SelectedText(ticked)) << "a category change keeps the ticks";
    // The total still counts both files, so it does not shrink to what the list shows.
    EXPECT_EQ(Sheet().FilePage().TotalText(), "Total " + FormatByteSize(static_cast<int64_t>(ticked.totalSize)) + " in 2 files");

    // Set before Next is pressed, because that press asks the chooser for the output folder.
    chooser->folder = ScratchDir("properties-totals-out");
    Click(SheetItem(CWizardSheet::kNext));
    // Both files are recovered with JPG still off: the ticks decide what is saved, not the rows on
    // show.
    ASSERT_EQ(CFileSelectController::GetInstance()->GetRecoveredCount(), 2);
    EXPECT_EQ(Sheet().FilePage().SelectionText(), SelectedText(ticked)) << "a recovery leaves the ticks";
    Sheet().FilePage().SaveDialog().hide();
}

}  // namespace
