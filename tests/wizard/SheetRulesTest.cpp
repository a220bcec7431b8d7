// The sheet's per-page table, the mode page's category rules and the device pages' menus, as tables of cases.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ParamName.h"
#include "wizard/CategorySwitches.h"
#include "wizard/DeviceContextMenu.h"
#include "wizard/SheetPageTable.h"
#include "wizard/WizardCodes.h"

namespace {

// One page of the sheet in one mode, with the look expected of it. Each button flag stands for
// visible and enabled together, as the test checks both against the same value.
struct PageCase {
    const char* name;
    int page;
    int mode;
    bool footer;  // Home, Back and Next
    const char* next;
    bool load, save, deep;
    const char* title;
};

// Page 7 has three rows because its look depends on the mode: mode 0 offers the deep scan, while
// modes 1 and 2 offer to save the session instead.
const PageCase kPages[] = {
    {"Mode", 0, 0, false, "Next", false, false, false, ""},
    {"DeletedDevice", 1, 0, true, "Next", false, false, false, "Select a card to start scanning"},
    {"DeepScanDevice", 2, 1, true, "Next", true, false, false, "Select a card to start scanning"},
    {"LostDisk", 3, 2, true, "Next", true, false, false, "Select a disk you want to recover and click NEXT:"},
    {"LostPartitions", 4, 2, true, "Next", false, false, false, "Select a card to start scanning"},
    {"DeepScanPartitions", 5, 1, true, "Next", false, true, false, "Please select each partition to try and check found data."},
    {"LostScanPartitions", 6, 2, true, "Next", false, true, false, "Please select each partition to try and check found data."},
    {"FilesOfDeletedMode", 7, 0, true, "Recover", false, false, true, "Select files to recover:"},
    {"FilesOfDeepScan", 7, 1, true, "Recover", false, true, false, "Select files to recover:"},
    {"FilesOfLostMode", 7, 2, true, "Recover", false, true, false, "Select files to recover:"},
};

class SheetPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(SheetPage, ShowsItsButtonsCaptionAndTitle) {
    const PageCase& c = GetParam();
    const SheetPageLook look = SheetLookForPage(c.page, c.mode);
    for (const ButtonLook* b : {&look.home, &look.back, &look.next}) {
        EXPECT_EQ(b->visible, c.footer);
        EXPECT_EQ(b->enabled, c.footer);
    }
    // The caption depends on the page alone: page 7 has its own in every mode, and the other pages
    // share one.
    EXPECT_EQ(look.nextCaptionId, c.page == 7 ? 189 : 298);
    EXPECT_EQ(look.loadSession.visible, c.load);
    EXPECT_EQ(look.loadSession.enabled, c.load);
    EXPECT_EQ(look.saveSession.visible, c.save);
    EXPECT_EQ(look.saveSession.enabled, c.save);
    EXPECT_EQ(look.deepScan.visible, c.deep);
    EXPECT_EQ(look.deepScan.enabled, c.deep);
    // Checked on the look itself and not on the row, so a wrong row that set both flags would
    // still fail here.
    EXPECT_FALSE(look.loadSession.visible && look.saveSession.visible) << "they share one place";
    EXPECT_EQ(look.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(AllPages, SheetPage, ::testing::ValuesIn(kPages), velta::test::ParamName());

// The pages run from 0 to 7, so 8 and -1 are the nearest indexes outside on either side. Both must
// give a look without footer buttons rather than read past the table.
TEST(SheetPageTable, AnIndexOutsideTheSheetLooksLikeTheModePage) {
    const SheetPageLook look = SheetLookForPage(8, 0);
    EXPECT_FALSE(look.next.visible);
    EXPECT_EQ(look.title, "");
    EXPECT_FALSE(SheetLookForPage(-1, 0).home.visible);
}

struct TileCase {
    const char* name;
    // The four values are all, audio, photo and video, in that order.
    CategorySwitches start;
    // Each click names the tile as it is shown before the click, so a ticked id turns its switch
    // off and an unticked id turns it on.
    std::vector<int> clicks;
    CategorySwitches end;
};

// The first switch follows the other three: it is 1 only when they all are. From {0, 0, 1, 1} a
// click on unticked audio gives three ones and so {1, 1, 1, 1}, while from {0, 0, 0, 1} a click on
// photo leaves audio off and the first switch at 0. Clicking the first tile itself sets all four.
const TileCase kTiles[] = {
    {"AllTickedUntickedEverything", {1, 1, 1, 1}, {kTileAllTicked}, {0, 0, 0, 0}},
    {"AllUntickedTicksEverything", {0, 0, 0, 0}, {kTileAllUnticked}, {1, 1, 1, 1}},
    {"UntickingAudioUnticksAll", {1, 1, 1, 1}, {kTileAudioTicked}, {0, 0, 1, 1}},
    {"TickingTheLastOneTicksAll", {0, 0, 1, 1}, {kTileAudioUnticked}, {1, 1, 1, 1}},
    {"TwoOfThreeLeaveAllOff", {0, 0, 0, 1}, {kTilePhotoUnticked}, {0, 0, 1, 1}},
    {"UntickingVideoAndPhoto", {1, 1, 1, 1}, {kTileVideoTicked, kTilePhotoTicked}, {0, 1, 0, 0}},
    {"UnknownIdChangesNothing", {0, 1, 0, 0}, {1000}, {0, 1, 0, 0}},
};

class Tiles : public ::testing::TestWithParam<TileCase> {};

// The loop over the pairs relies on the tile ids being consecutive, from the ticked All tile to
// the unticked Video tile, with each ticked id directly before its unticked one.
TEST_P(Tiles, FollowTheAllRule) {
    CategorySwitches s = GetParam().start;
    // The switches are passed in and returned, so each click starts from the result of the one
    // before.
    for (int id : GetParam().clicks) s = ClickCategoryTile(s, id);
    EXPECT_EQ(s, GetParam().end);
    // Exactly one tile of each pair is shown, the ticked one when its switch is on.
    for (int id = kTileAllTicked; id <= kTileVideoUnticked; id += 2) EXPECT_NE(IsCategoryTileShown(s, id), IsCategoryTileShown(s, id + 1));
    // The pair check alone would also pass with every pair swapped; these two lines tie the ticked
    // tile to a switch that is on, for the first and the last pair.
    EXPECT_EQ(IsCategoryTileShown(s, kTileAllTicked), s.all == 1);
    EXPECT_EQ(IsCategoryTileShown(s, kTileVideoTicked), s.video == 1);
}

INSTANTIATE_TEST_SUITE_P(Clicks, Tiles, ::testing::ValuesIn(kTiles), velta::test::ParamName());

// The state of a device page when its menu opens, and the command ids and texts expected, in menu
// order.
struct MenuCase {
    const char* name;
    DevicePageKind page;
    bool selected, previous, image;
    std::vector<std::pair<int, std::string>> items;
};

// The first item is there even with nothing selected, and its command id differs from page to
// page. A previous row turns its text into Continue and offers Remove in place of Properties. An
// image gets Remove besides Properties on the Complete page, but not on the Delete page.
const MenuCase kMenus[] = {
    {"DeletePageVolume", DevicePageKind::Delete, true, false, true, {{1009, "Recover"}, {32776, "Properties"}}},
    {"DeleteNothingSelected", DevicePageKind::Delete, false, false, false, {{1009, "Recover"}}},
    {"CompleteNothingSelected", DevicePageKind::Complete, false, false, false, {{1012, "Recover"}}},
    {"CompletePreviousRow", DevicePageKind::Complete, true, true, false, {{1012, "Continue"}, {32773, "Remove"}}},
    {"CompleteVolume", DevicePageKind::Complete, true, false, false, {{1012, "Recover"}, {32776, "Properties"}}},
    {"CompleteImage", DevicePageKind::Complete, true, false, true, {{1012, "Recover"}, {32773, "Remove"}, {32776, "Properties"}}},
    {"LostDiskPreviousRow", DevicePageKind::LostDisk, true, true, false, {{1015, "Continue"}, {32773, "Remove"}}},
    {"LostDiskDisk", DevicePageKind::LostDisk, true, false, false, {{1015, "Recover"}, {32776, "Properties"}}},
    {"LostPartitionFound", DevicePageKind::LostPartition, true, false, false, {{1017, "Recover"}, {32776, "Properties"}}},
    {"LostPartitionNothingSelected", DevicePageKind::LostPartition, false, false, false, {{1017, "Recover"}}},
};

class Menus : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menus, OfferTheirItems) {
    const MenuCase& c = GetParam();
    std::vector<std::pair<int, std::string>> got;
    // Reduced to pairs so that one comparison covers the number of items, their order, their ids
    // and their texts.
    for (const DeviceMenuItem& i : DeviceContextMenuItems(c.page, c.selected, c.previous, c.image)) got.emplace_back(i.command, i.text);
    EXPECT_EQ(got, c.items);
}

INSTANTIATE_TEST_SUITE_P(Selections, Menus, ::testing::ValuesIn(kMenus), velta::test::ParamName());

}  // namespace
