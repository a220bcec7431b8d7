// The wizard in the main frame on the offscreen platform: the mode page and its tiles, the device pages over the
// disks of VELTA_DISK_IMAGES, Home, Back and Next, the per-page buttons, the busy guard and the help topics.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <filesystem>

#include "WizardTestSupport.h"
#include "app/UiHelpers.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "views/devices/DeviceRowTexts.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CWizardSheetController.h"
#include "wizard/SheetPageTable.h"

using namespace velta::test;

namespace {

// Drives the wizard by clicks and commands over three disks and checks what each page then shows:
// rows, titles, buttons, geometry and messages. The fixture starts the frame on a partitioned
// disk, a disk that is one volume and a blank one, so each test begins on the mode page with the
// same lists ahead of it. Message boxes are answered from the fixture's answer and their texts
// collected in messages, which the tests read back. The mode is held by a controller shared by the
// whole process, and a page's look depends on page and mode together. Most tests go through the
// tiles; the table and help tests call ShowPage directly.
class Wizard : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        const std::string dir = CachedFixture("make-partitioned-disks.sh", "", "partitioned", why);
        ASSERT_FALSE(dir.empty()) << why;
        // A disk with no volume at all, for the whole-disk entry of the deep-scan list.
        blank = ScratchDir("wizard-blank") + "/blank.img";
        // A sparse file of zeros, 8 MiB or 16384 sectors long, in which no volume can be
        // recognised.
        ASSERT_EQ(RunShell("truncate -s 8M '" + blank + "'"), 0);
        // Colons part the disks, and commas add properties to the one before them. The order
        // matters: it gives C to F to the first disk and G to the second, and the blank disk comes
        // last in the lists.
        StartFrame(dir + "/mbr.img:" + dir + "/whole.img,bus=7,vendor=Acme,product=Stick:" + blank);
    }
    // The cast is unchecked, so the number must be that of a device page, as 1, 2 and 3 are.
    CDeviceSelectView& ViewOf(int page) { return static_cast<CDeviceSelectPage*>(Sheet().Page(page))->DeviceView(); }
    std::vector<std::string> RowNames(int page) {
        std::vector<std::string> names;
        CDeviceSelectView& v = ViewOf(page);
        for (int i = 0; i < v.GetRowCount(); ++i) names.push_back(v.Row(i).cells[0].text);
        return names;
    }
    QWidget* ModeItem(int id) { return Find<QWidget>(&Sheet().ModePage(), id); }
    // Tile 1002, 280 x 350, at the left edge and half way down; the 2 x 2 grid centred in the room to its right,
    // inside the page and clear of the tile.
    void ExpectTileBesideTheGrid() {
        const QWidget* page = &Sheet().ModePage();
        QWidget* tile = ModeItem(1002);
        EXPECT_TRUE(tile->isVisible());
        EXPECT_TRUE(tile->isEnabled());
        // On a page 600 high the tile's top is (600 - 350) / 2 = 125.
        EXPECT_EQ(tile->geometry(), QRect(0, (page->height() - 350) / 2, 280, 350));
        const QRect all = ModeItem(1046)->geometry();
        const QRect video = ModeItem(1052)->geometry();
        // The distance from the first tile of the grid to the one diagonally opposite. With the
        // whole grid at 668 x 484, each tile is left 324 x 262.
        EXPECT_EQ(video.topLeft() - all.topLeft(), QPoint(344, 222));
        EXPECT_EQ(all.top(), (page->height() - 484) / 2);
        // The gap left of the grid must equal the gap right of it, less the odd pixel that goes to
        // the right. On a page 953 wide, 5 pixels remain: 2 on the left, 3 on the right, and 3 - 1
        // = 2. The extra 1 is there because QRect::right() is the last pixel inside.
        EXPECT_EQ(all.left() - 280, page->width() - 1 - video.right() - (page->width() - 280 - 668) % 2);
        // Covers all eight widgets, hidden ones included, because the ticked and the unticked form
        // of a tile are separate widgets and either may be shown later.
        for (int id = 1046; id <= 1053; ++id) {
            const QRect r = ModeItem(id)->geometry();
            EXPECT_FALSE(r.intersects(tile->geometry())) << id;
            EXPECT_TRUE(page->rect().contains(r)) << id;
        }
    }
    std::string blank;
};

// Letters run on from one disk to the next. The list is compared whole, so order and the double
// space before the bracket count.
const std::vector<std::string> kVolumes = {"C : MBRFAT16  (FAT16)", "D : MBRNTFS  (NTFS)", "E : MBRFAT32  (FAT32)",
                                           "F : MBREXT2  (EXT2)", "G : WHOLEDISK  (FAT16)"};

TEST_F(Wizard, OpensOnTheModePageWithItsTiles) {
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    EXPECT_EQ(Sheet().TitleText(), "");
    // Each category has an even id for its ticked widget and the next odd id for its unticked one.
    // Here all are ticked, so just the even ones show.
    for (int id : {1046, 1048, 1050, 1052}) EXPECT_TRUE(ModeItem(id)->isVisible()) << id;
    for (int id : {1047, 1049, 1051, 1053}) EXPECT_FALSE(ModeItem(id)->isVisible()) << id;
    EXPECT_TRUE(ModeItem(1000)->isVisible());
    EXPECT_TRUE(ModeItem(1001)->isVisible());
    for (int id : {1003, 1004, 1005, 1011, 1012, 1041}) EXPECT_FALSE(SheetItem(id)->isVisible()) << id;
    const QWidget* page = &Sheet().ModePage();
    // The mode page has no button bar below it and reaches the sheet's last pixel row.
    EXPECT_EQ(page->geometry().bottom(), Sheet().height() - 1);
    ExpectTileBesideTheGrid();
}

// The lost-partition tile keeps its place at the left edge and the grid stands beside it after every layout: at
// start, in a larger window and back from its own page.
TEST_F(Wizard, TheLostPartitionTileStandsBesideTheGridAndOpensTheDiskList) {
    ExpectTileBesideTheGrid();
    const int width = Sheet().ModePage().width();
    frame->resize(frame->size() + QSize(300, 120));
    // Lets pending resize and layout events run before the geometry is read.
    QApplication::processEvents();
    ASSERT_EQ(Sheet().ModePage().width(), width + 300);
    ExpectTileBesideTheGrid();
    Click(ModeItem(1002));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    EXPECT_EQ(CRecoveryModeSelectController::GetInstance()->GetMode(), kModeLost);
    Click(SheetItem(CWizardSheet::kHome));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    ExpectTileBesideTheGrid();
}

TEST_F(Wizard, TheTilesTickAndUntickTheirCategories) {
    Click(ModeItem(1048));  // Audio off, and All with it
    EXPECT_FALSE(ModeItem(1048)->isVisible());
    EXPECT_TRUE(ModeItem(1049)->isVisible());
    EXPECT_TRUE(ModeItem(1047)->isVisible());
    Click(ModeItem(1049));  // Audio on again: all three on, so All too
    EXPECT_TRUE(ModeItem(1046)->isVisible());
    Click(ModeItem(1046));  // everything off
    for (int id : {1047, 1049, 1051, 1053}) EXPECT_TRUE(ModeItem(id)->isVisible()) << id;
    Click(ModeItem(1000));
    // The whole list is compared, so this must be the first and only message so far; the unticking
    // clicks before it showed none.
    EXPECT_EQ(messages, std::vector<std::string>{"Please select the file type for recovery."});
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    Click(ModeItem(1047));
    EXPECT_EQ(Sheet().GetCategorySwitches(), (CategorySwitches{1, 1, 1, 1}));
}

TEST_F(Wizard, DeletedFileTileListsTheVolumesAndBackReturns) {
    // Only the third switch is on, the one shown by the pair 1050 and 1051, which is looked at
    // again after Back.
    Sheet().ModePage().SetSwitches({0, 0, 1, 0});
    Click(ModeItem(1000));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    EXPECT_EQ(Sheet().TitleText(), "Select a card to start scanning");
    EXPECT_EQ(Sheet().GetCategorySwitches(), (CategorySwitches{0, 0, 1, 0})) << "the mode page's choice is kept";
    EXPECT_EQ(RowNames(1), kVolumes);
    CDeviceSelectView& view = ViewOf(1);
    // Row 4 is G, on the disk that was given the vendor name in SetUp.
    EXPECT_NE(view.Row(4).cells[2].text.find("Acme"), std::string::npos);
    for (int i = 0; i < view.GetRowCount(); ++i) EXPECT_NE(view.GetRowData(i), nullptr);
    // Refresh and Disk Image are offered at the top.
    CDeviceSelectPage& page = Sheet().DeletePage();
    EXPECT_TRUE(page.RefreshButton().isVisible());
    EXPECT_FALSE(page.OptionButton().isVisible());
    EXPECT_TRUE(page.DiskImageButton().isVisible());
    EXPECT_TRUE(page.DiskImageButton().isEnabled());
    // The table leaves 49 pixels on each side, 52 above and 58 - 52 = 6 below, so it follows the
    // page's size.
    EXPECT_EQ(page.DeviceTable().geometry(), QRect(49, 52, page.width() - 98, page.height() - 58));
    // Next without a row asks for one and stays.
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages.back(), "Please choose a partition to recover.");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    // The view object stays, only its rows go, so the reference taken earlier is still good here.
    EXPECT_EQ(view.GetRowCount(), 0) << "Back drops the list";
    EXPECT_TRUE(ModeItem(1051)->isVisible() == false && ModeItem(1050)->isVisible());
}

TEST_F(Wizard, DeepScanTileListsVolumesAndTheDiskWithoutOneAndHomeReturns) {
    Click(ModeItem(1001));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    std::vector<std::string> expected = kVolumes;
    // The blank disk's entry has no label: the space after the colon and the two before the
    // bracket meet, which makes three.
    expected.push_back("* :   (RAW)");
    EXPECT_EQ(RowNames(2), expected);
    CDeviceSelectView& view = ViewOf(2);
    // One MiB is 2048 sectors of 512 bytes, so the 8 MiB disk has 16384. A count one sector short
    // could round to the same text; the exact count is checked in the whole-disk tests.
    EXPECT_EQ(view.Row(5).cells[1].text, FormatSectorSize(8 * 2048)) << "every sector of the disk";
    CDeviceSelectPage& page = Sheet().CompletePage();
    EXPECT_TRUE(page.OptionButton().isVisible());
    // Measured from the right edge, Refresh standing 86 pixels left of the option button. The
    // lost-partition page places the same two from its left edge instead.
    EXPECT_EQ(page.OptionButton().x(), page.width() - 129);
    EXPECT_EQ(page.RefreshButton().x(), page.width() - 215);
    EXPECT_TRUE(SheetItem(CWizardSheet::kLoadSession)->isVisible());
    // Home asks first: No keeps the page, Yes goes home with the mode kept.
    answer = velta::ui::IDCANCEL;
    Click(SheetItem(CWizardSheet::kHome));
    EXPECT_EQ(messages.back(), "Are you sure to go back to the home page?");
    EXPECT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // Five volumes and the blank disk: a declined question leaves the list as it was.
    EXPECT_EQ(view.GetRowCount(), 6);
    answer = velta::ui::IDOK;
    Click(SheetItem(CWizardSheet::kHome));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    EXPECT_EQ(view.GetRowCount(), 0);
    // Going home drops the list but not the mode, which stays until another one is set.
    EXPECT_EQ(CRecoveryModeSelectController::GetInstance()->GetMode(), kModeComplete);
}

TEST_F(Wizard, TheLostPartitionModeListsEachDiskWithItsVolumes) {
    Click(ModeItem(1002));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    EXPECT_EQ(Sheet().TitleText(), "Select a disk you want to recover and click NEXT:");
    CDeviceSelectView& view = ViewOf(3);
    // One row for each disk, not for each volume. The volumes share one cell, a line apiece, and a
    // disk without any shows RAW there.
    ASSERT_EQ(view.GetRowCount(), 3);
    EXPECT_EQ(view.Row(0).cells[2].text, "C : MBRFAT16  (FAT16)\nD : MBRNTFS  (NTFS)\nE : MBRFAT32  (FAT32)\nF : MBREXT2  (EXT2)");
    EXPECT_EQ(view.Row(1).cells[2].text, "G : WHOLEDISK  (FAT16)");
    EXPECT_NE(view.Row(1).cells[0].text.find("Acme"), std::string::npos);
    EXPECT_EQ(view.Row(2).cells[2].text, "RAW");
    CDeviceSelectPage& page = Sheet().LostDiskPage();
    EXPECT_EQ(page.OptionButton().pos(), QPoint(48, 5));
    EXPECT_EQ(page.RefreshButton().pos(), QPoint(143, 5));
    Click(SheetItem(CWizardSheet::kBack));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
}

// The sheet's widgets follow the page table on every page, in every mode.
TEST_F(Wizard, EveryPageShowsTheButtonsCaptionAndTitleOfTheTable) {
    auto* next = qobject_cast<QAbstractButton*>(SheetItem(CWizardSheet::kNext));
    for (int mode : {kModeDelete, kModeComplete, kModeLost}) {
        // Set before ShowPage, because the sheet's look is worked out from page and mode together.
        CRecoveryModeSelectController::GetInstance()->SetMode(mode);
        for (int page = 0; page < kWizardPageCount; ++page) {
            SCOPED_TRACE("page " + std::to_string(page) + " mode " + std::to_string(mode));
            Sheet().ShowPage(page);
            // The table is the expected value here, so this test shows that the widgets follow it,
            // not that its entries are right.
            const SheetPageLook look = SheetLookForPage(page, mode);
            const std::pair<int, ButtonLook> buttons[] = {{1003, look.home}, {1005, look.back}, {1004, look.next},
                                                          {1011, look.loadSession}, {1012, look.saveSession}, {1041, look.deepScan}};
            for (const auto& [id, b] : buttons) {
                EXPECT_EQ(SheetItem(id)->isVisible(), b.visible) << id;
                // A hidden button's enabled state is left open; a shown one must be usable.
                if (b.visible) {
                    EXPECT_TRUE(SheetItem(id)->isEnabled()) << id;
                }
            }
            EXPECT_EQ(next->text().toStdString(), page == kPageFileSelect ? "Recover" : "Next");
            EXPECT_EQ(Sheet().TitleText().toStdString(), look.title);
            // Exactly the current page has an area, and it is the page area of the table.
            for (int other = 0; other < kWizardPageCount; ++other) {
                // Pages are told apart by area: the ones not in use are shrunk to an empty
                // rectangle, so exactly one may have a size.
                EXPECT_EQ(Sheet().Page(other)->geometry().isEmpty(), other != page) << other;
            }
            const QRect area = Sheet().Page(page)->geometry();
            EXPECT_EQ(area.top(), 72);
            // QRect::bottom() is the last row inside, hence height - 1 for the mode page. The
            // others end 60 pixels higher and leave a strip for the buttons, whose tops are at
            // height - 50.
            EXPECT_EQ(area.bottom(), page == 0 ? Sheet().height() - 1 : Sheet().height() - 61);
            EXPECT_EQ(Sheet().Page(page)->GetHelpTopicId(), kPageHelpTopics[page]);
        }
    }
    EXPECT_EQ(SheetItem(1004)->pos(), QPoint(Sheet().width() - 105, Sheet().height() - 50));
    EXPECT_EQ(SheetItem(1003)->pos(), QPoint(10, Sheet().height() - 50));
    EXPECT_EQ(SheetItem(1005)->pos(), QPoint((Sheet().width() - 95) / 2, Sheet().height() - 50));
    EXPECT_EQ(SheetItem(1041)->pos(), QPoint(110, Sheet().height() - 50));
    Sheet().ShowPage(0);
}

TEST_F(Wizard, CommandsWhileAJobRunsAreIgnoredAndTheWindowStaysOpen) {
    Click(ModeItem(1000));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    {
        // The lock lasts until the closing brace. The same Back command is refused inside the
        // block and accepted after it, so the lock alone makes the difference.
        velta::ui::MainWindowLock job;
        EXPECT_FALSE(Sheet().SendCommand(CWizardSheet::kBack));
        EXPECT_FALSE(Sheet().DeletePage().SendCommand(1007));
        // QWidget::close() returns false when the close event is refused, and the window then
        // stays visible.
        EXPECT_FALSE(frame->close()) << "closing is refused while a job runs";
        EXPECT_TRUE(frame->isVisible());
    }
    EXPECT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    EXPECT_TRUE(Sheet().SendCommand(CWizardSheet::kBack));
    EXPECT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
}

TEST_F(Wizard, EveryPageHasAHelpPageOfOurs) {
    // A second controller over the same sheet; ShowHelp goes by the page the sheet is on, so
    // ShowPage has to come first.
    CWizardSheetController controller(&Sheet());
    for (int page = 0; page < kWizardPageCount; ++page) {
        Sheet().ShowPage(page);
        controller.ShowHelp();
        const std::string file = std::string(VELTA_PROGRAM_DIR) + "/help/" + std::to_string(kPageHelpTopics[page]) + ".html";
        const std::string html = ReadFileBytes(file);
        EXPECT_NE(html.find("<h1>"), std::string::npos) << file;
    }
    // The recorded topics must match the table in number and order: one for each page, from the
    // first to the last.
    EXPECT_EQ(shell->topics, std::vector<int>(std::begin(kPageHelpTopics), std::end(kPageHelpTopics)));
    Sheet().ShowPage(0);
}

}  // namespace
