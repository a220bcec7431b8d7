// The device pages' own controls and right-click commands over a partitioned FAT32 disk: the Disk Image button
// shown, enabled and wide enough for its caption after every layout, its menu greyed by what is selected and each
// item opening its wizard; the lost-disk page's right-click commands on its disk, image and "Previous Recovery..."
// rows.
#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "WizardTestSupport.h"
#include "support/MenuPick.h"
#include "views/devices/CDeviceSelectView.h"
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "wizard/CDeviceSelectPage.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/scanstate/StateFiles.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

// Where a small-icon button's caption starts: right of the picture its bitmap carries.
constexpr int kSmallIconCaptionLeft = 38;

// The disk image menu's items, each with whether it can be chosen.
using MenuStates = std::vector<std::pair<std::string, bool>>;

// Joins two parallel lists, entry i with its enabled flag i, so that caption, order and state can
// be compared in one step.
MenuStates StatesOf(const MenuPick& pick) {
    MenuStates states;
    for (size_t i = 0; i < pick.entries.size(); ++i) states.emplace_back(pick.entries[i], pick.enabled[i]);
    return states;
}

// Opens the wizard on one partitioned disk and offers the ways to a device page, its button menu
// and its row menus. The helpers pass the opening click to PickFromMenu as a function, so that it
// can deal with the menu while the click is still being handled.
class DevicePageCommands : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // disk and the frame.
        ASSERT_FALSE(fixture.empty()) << why;
        disk = fixture + "/fat32.img";
        StartFrame(disk);
        dir = ScratchDir("device-page-commands");
    }
    // The page of each mode, reached as the user reaches it (the lost mode through its controller).
    CDeviceSelectPage& Open(int page) {
        switch (page) {
        case kPageDeletePartitionSelect: Click(Find<QWidget>(&Sheet().ModePage(), 1000)); break;
        case kPageCompletePartitionSelect: Click(Find<QWidget>(&Sheet().ModePage(), 1001)); break;
        default:
            // The mode is set before GoNext, which goes on to the page that belongs to it.
            CRecoveryModeSelectController::GetInstance()->SetMode(kModeLost);
            CRecoveryModeSelectController::GetInstance()->GoNext();
        }
        EXPECT_EQ(Sheet().CurrentIndex(), page);
        // The cast is unchecked, so page has to be one of the three device pages the tests pass
        // in.
        return *static_cast<CDeviceSelectPage*>(Sheet().Page(page));
    }
    MenuStates DiskImageMenu(CDeviceSelectPage& page, const std::string& entry = {},
                             const std::function<void(QWidget*)>& onModal = {}) {
        // Callers that want to compare the states leave entry out; onModal is handed the dialog
        // that a picked item opens.
        return StatesOf(PickFromMenu([&] { Click(&page.DiskImageButton()); }, entry, onModal));
    }
    // The open-image wizard as a user goes through it to the image at path.
    static void OpenImageWith(QWidget* modal, const std::string& path) {
        auto* wizard = qobject_cast<COpenDiskImageMasterDlg*>(modal);
        ASSERT_NE(wizard, nullptr) << "the open-image wizard opens";
        // Three steps forward: to the path page, through the opening of the image to the last
        // page, and out of the wizard. The path has to be set between the first and the second.
        wizard->Next();
        wizard->PathPage().SetPath(path);
        wizard->Next();
        ASSERT_EQ(wizard->CurrentPage(), COpenDiskImageMasterDlg::kPageDone);
        wizard->Next();
    }
    // Gives the first row that matches, or -1; the callers assert a result of at least 0 before
    // using it as an index.
    int RowOf(CDeviceSelectView& rows, const std::function<bool(int)>& match) {
        for (int i = 0; i < rows.GetRowCount(); ++i)
            if (match(i)) return i;
        return -1;
    }
    // Half the height below the row's top, so the click lands in the middle of the row: top 60 and
    // height 40 give y = 80.
    QPoint OnRow(CDeviceSelectView& rows, int row) { return QPoint(40, rows.Row(row).top + rows.Row(row).height / 2); }
    MenuPick RightClickPick(CDeviceSelectView& rows, int row, const std::string& entry) {
        rows.SelectRow(row);
        // The click goes to the viewport, because a scrolling widget receives the mouse there and
        // row positions are measured in it.
        return PickFromMenu([&] { QTest::mouseClick(rows.viewport(), Qt::RightButton, {}, OnRow(rows, row)); }, entry);
    }
    std::string MakeImage(const std::string& name) {
        const std::string edi = dir + "/" + name;
        // No range is given, so the whole disk goes into the image. A failure is recorded, but the
        // path is returned all the same.
        EXPECT_EQ(RunShell("'" + ProbePath() + "' image-create '" + disk + "' '" + edi + "' >/dev/null 2>&1"), 0);
        return edi;
    }

    std::string fixture;
    std::string disk;
    std::string dir;
};

// The parameter is the index of the page, so that one test body covers the pages listed at the
// instantiation below.
class DiskImageButton : public DevicePageCommands, public ::testing::WithParamInterface<int> {};

TEST_P(DiskImageButton, IsShownEnabledUncutAndItsMenuFollowsTheSelection) {
    CDeviceSelectPage& page = Open(GetParam());
    CButtonPlus& button = page.DiskImageButton();
    // A larger and then a smaller window, so the button is checked after growing and after
    // shrinking.
    for (const QSize size : {QSize(1100, 760), QSize(1000, 700)}) {
        frame->resize(size);
        // Lets the pending resize events run; before that the geometry could still be that of the
        // old size.
        QApplication::processEvents();
        EXPECT_TRUE(button.isVisible());
        EXPECT_TRUE(button.isEnabled());
        // Position and size have to be the same at both window sizes: the button is placed at a
        // fixed point and takes its size from its bitmap.
        EXPECT_EQ(button.geometry(), QRect(QPoint(242, 5), button.BitmapSize()));
        // The caption has the width right of the picture to itself: a button 130 wide leaves 130 -
        // 38 = 92 pixels.
        EXPECT_LE(QFontMetrics(button.font()).horizontalAdvance(button.text()), button.width() - kSmallIconCaptionLeft)
            << "\"" << button.text().toStdString() << "\" fits beside the picture";
        for (CButtonPlus* other : {&page.OptionButton(), &page.RefreshButton()}) {
            // Hidden buttons are left out, as an overlap with them cannot be seen.
            if (other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(button.geometry()));
            }
        }
    }

    CDeviceSelectView& rows = page.DeviceView();
    rows.ClearSelection();
    EXPECT_EQ(DiskImageMenu(page), (MenuStates{{"Disk Image", false}, {"Open Disk Image", true}, {"Delete Image", false}}))
        << "nothing selected";

    // Open Disk Image opens its wizard, and the image it opens is listed.
    const std::string edi = MakeImage("listed.edi");
    // Taken before the image is added; the test ends by comparing with it after the image is
    // deleted.
    const int before = rows.GetRowCount();
    DiskImageMenu(page, "Open Disk Image", [&](QWidget* modal) { OpenImageWith(modal, edi); });
    ASSERT_EQ(rows.GetRowCount(), before + 1) << (messages.empty() ? "" : messages.back());
    // The new image is expected at the end of the list, so the last row is the one to select.
    const int image = rows.GetRowCount() - 1;
    rows.SelectRow(image);
    EXPECT_EQ(DiskImageMenu(page), (MenuStates{{"Disk Image", false}, {"Open Disk Image", true}, {"Delete Image", true}}))
        << "an image selected";

    // Rows without data stand for no device and are passed over, as is the image just added.
    const int device = RowOf(rows, [&](int i) { return i != image && rows.GetRowData(i) != nullptr; });
    ASSERT_GE(device, 0);
    rows.SelectRow(device);
    EXPECT_EQ(DiskImageMenu(page), (MenuStates{{"Disk Image", true}, {"Open Disk Image", true}, {"Delete Image", false}}))
        << "a device selected";
    bool creationWizard = false;
    DiskImageMenu(page, "Disk Image", [&](QWidget* modal) {
        creationWizard = qobject_cast<CImageDiskMasterDlg*>(modal) != nullptr;
        // Cancels the wizard as soon as its type is noted; a modal dialog left open would keep the
        // menu call from returning.
        static_cast<velta::ui::DialogBase*>(modal)->EndDialog(velta::ui::IDCANCEL);
    });
    EXPECT_TRUE(creationWizard) << "Disk Image opens the creation wizard";

    // Delete Image takes the image out again.
    rows.SelectRow(image);
    // The index still fits, because the cancelled creation wizard has added no row.
    DiskImageMenu(page, "Delete Image");
    EXPECT_EQ(rows.GetRowCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Pages, DiskImageButton,
                         ::testing::Values(kPageDeletePartitionSelect, kPageCompletePartitionSelect, kPageLostDiskSelect),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // googletest appends this to the test's name, so the results must
                             // differ from one another and consist of letters, digits or
                             // underscores.
                             return info.param == kPageDeletePartitionSelect     ? std::string("DeletedFiles")
                                    : info.param == kPageCompletePartitionSelect ? std::string("DeepScan")
                                                                                 : std::string("LostDisk");
                         });

TEST_F(DevicePageCommands, LostDiskRowPropertiesShowTheWholeDiskInsteadOfCrashing) {
    CDeviceSelectPage& page = Open(kPageLostDiskSelect);
    CDeviceSelectView& rows = page.DeviceView();
    const int diskRow = RowOf(rows, [&](int i) { return rows.GetRowData(i) != nullptr; });
    ASSERT_GE(diskRow, 0);
    // The size in sectors of 512 bytes, taken from the file itself: 67,108,864 bytes would give
    // 131,072.
    const std::string sectors = std::to_string(fs::file_size(disk) / 512);
    const MenuPick pick = RightClickPick(rows, diskRow, "Properties");
    EXPECT_EQ(pick.entries, (std::vector<std::string>{"Recover", "Properties"}));
    // A start of 0 with the full count means the whole disk is described and not a partition on
    // it.
    EXPECT_EQ(pick.rows, (std::vector<std::pair<std::string, std::string>>{{"Total Sector", sectors}, {"Start Sector", "0"}}));

    auto* lost = CLostRecoveryDiskDeviceSelectController::GetInstance();
    ASSERT_TRUE(lost->OpenImageFileDevice(fs::file_size(disk) / 512, "card", MakeImage("card.edi")));
    // The image is added through the controller and not through the page's menu, so the list is
    // refreshed before its row is looked for.
    lost->RefreshDeviceList();
    // Found by identity: the row's data is the same pointer as the controller's newest entry.
    const int imageRow = RowOf(rows, [&](int i) { return rows.GetRowData(i) == lost->ImageEntries().back(); });
    ASSERT_GE(imageRow, 0);
    const MenuPick image = RightClickPick(rows, imageRow, "Properties");
    // An image row offers Remove between the two items a disk row has, as it is the user's own
    // addition to the list.
    EXPECT_EQ(image.entries, (std::vector<std::string>{"Recover", "Remove", "Properties"}));
    EXPECT_EQ(RowValue(image, "Total Sector"), sectors) << "the image reads as the whole disk";
    EXPECT_EQ(RowValue(image, "Start Sector"), "0");
    RightClickPick(rows, imageRow, "Remove");
    EXPECT_TRUE(lost->ImageEntries().empty());
    // The disk alone is left; imageRow no longer names a row.
    EXPECT_EQ(rows.GetRowCount(), 1);
}

TEST_F(DevicePageCommands, TheLostDiskPagesPreviousRecoveryRowContinuesAndIsRemoved) {
    CDeviceSelectPage& page = Open(kPageLostDiskSelect);
    CDeviceSelectView& rows = page.DeviceView();
    rows.SelectRow(0);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
    // Kept for comparison: the resumed search has to bring back the same number of partitions.
    const size_t found = CLostRecoveryPartitionDeviceSelectController::GetInstance()->FoundPartitions().size();
    ASSERT_GE(found, 1u);
    Click(SheetItem(CWizardSheet::kHome));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageModeSelect);
    // The search's state as a previous run leaves it.
    fs::copy_file(folder + "/" + velta::scanstate::kLostTempName, folder + "/" + velta::scanstate::kLostLastName);

    Open(kPageLostDiskSelect);
    // The row comes ahead of the disks, which is why row 0 is used from here on. Opening the page
    // again has built the list anew.
    ASSERT_EQ(rows.Row(0).cells[0].text, "Previous Recovery...");
    const MenuPick resumed = RightClickPick(rows, 0, "Continue");
    EXPECT_EQ(resumed.entries, (std::vector<std::string>{"Continue", "Remove"})) << "the previous recovery is no device";
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
    // The same count as the first search shows that the partitions were restored from the saved
    // state.
    EXPECT_EQ(CLostRecoveryPartitionDeviceSelectController::GetInstance()->FoundPartitions().size(), found);

    Click(SheetItem(CWizardSheet::kBack));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    // Continuing must not use the state up: after Back the row is offered again.
    ASSERT_EQ(rows.Row(0).cells[0].text, "Previous Recovery...");
    const int before = rows.GetRowCount();
    RightClickPick(rows, 0, "Remove");
    EXPECT_EQ(rows.GetRowCount(), before - 1);
    EXPECT_NE(rows.Row(0).cells[0].text, "Previous Recovery...");
    // The file has to go together with the row, or the row would be back the next time the list is
    // built.
    EXPECT_FALSE(fs::exists(folder + "/" + velta::scanstate::kLostLastName));
}

}  // namespace
