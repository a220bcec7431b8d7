// The look-flag tab control: colour scaling, tab and text colours over every flag value, gradient bands, and the
// parts each draw mode paints.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "app/controls/CAdvanceSettingPropSheet.h"
#include "app/controls/CEnTabCtrl.h"
#include "platform/ui/SysColor.h"

using namespace velta::ui;

namespace {

// Restores the process-wide flags and the display depth after each case.
class TabControl : public ::testing::Test {
protected:
    void TearDown() override {
        CEnTabCtrl::SetLookFlags(0);
        CBaseTabCtrl::SetDisplayDepthForTests(0);
    }
};

TEST_F(TabControl, ScaleColourTables) {
    struct Case {
        const char* what;
        // Picks the function under test: ScaleColorUp when true, ScaleColorDown when false.
        bool up;
        ColorRef colour;
        double factor;
        ColorRef expected;
    };
    // Channels are scaled one by one and cut, not rounded: 51 x 0.5 = 25.5 gives 25, and 3 x 1.4 =
    // 4.2 gives 4. Going up, 250 x 1.5 = 375 stops at 255. A factor on the wrong side of 1 returns
    // the colour as it was.
    const Case cases[] = {
        {"half", false, RGB(200, 100, 51), 0.5, RGB(100, 50, 25)},
        {"three quarters", false, RGB(200, 100, 50), 0.75, RGB(150, 75, 37)},
        {"down by more than 1 is unchanged", false, RGB(200, 100, 50), 1.5, RGB(200, 100, 50)},
        {"down below 0 is black", false, RGB(200, 100, 50), -2, RGB(0, 0, 0)},
        {"one and a half", true, RGB(100, 60, 20), 1.5, RGB(150, 90, 30)},
        {"255 caps", true, RGB(100, 200, 250), 1.5, RGB(150, 255, 255)},
        {"up by less than 1 is unchanged", true, RGB(100, 200, 250), 0.5, RGB(100, 200, 250)},
        {"fractions are cut", true, RGB(100, 3, 1), 1.4, RGB(140, 4, 1)},
        {"fractions are cut going down", false, RGB(99, 3, 1), 0.5, RGB(49, 1, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.up ? ScaleColorUp(c.colour, c.factor) : ScaleColorDown(c.colour, c.factor), c.expected) << c.what;
    }
}

TEST_F(TabControl, TabAndTextColoursOverEveryFlagValue) {
    const ColorRef face = GetSysColor(COLOR_BTNFACE);
    const ColorRef bg = RGB(246, 252, 55);
    for (bool withBackground : {false, true}) {
        CEnTabCtrl tabs;
        if (withBackground) tabs.SetBkgndColor(bg);
        // 0 to 31 runs through every combination of the five low bits.
        for (uint32_t flags = 0; flags < 32; ++flags) {
            // The flags are static, so setting them changes the control that already exists.
            CEnTabCtrl::SetLookFlags(flags);
            const bool flat = flags & ETC_FLAT, coloured = flags & ETC_COLOR, highlight = flags & ETC_SELECTION,
                       back = flags & ETC_BACKTABS;
            // A background colour alone is not enough for the tabs; ETC_COLOR must be set as well.
            const ColorRef base = coloured && withBackground ? bg : face;
            // Without ETC_SELECTION the selected tab has the plain face colour, even when the
            // other tabs are coloured.
            const ColorRef selected = highlight ? ScaleColorUp(base, 1.4) : face;
            // Only flat tabs without ETC_BACKTABS escape the darkening, and they then take the
            // background even when ETC_COLOR is off.
            const ColorRef unselected = (back || !flat) ? ScaleColorDown(base, 0.9) : (withBackground ? bg : face);
            // Here either ETC_COLOR or ETC_FLAT is enough to base the text on the background,
            // unlike the selected tab's colour above.
            const ColorRef text = ScaleColorDown((coloured || flat) && withBackground ? bg : face, 0.5);
            EXPECT_EQ(tabs.TabColor(true), selected) << flags << " " << withBackground;
            EXPECT_EQ(tabs.TabColor(false), unselected) << flags << " " << withBackground;
            EXPECT_EQ(tabs.TabTextColor(true), GetSysColor(COLOR_WINDOWTEXT)) << flags;
            EXPECT_EQ(tabs.TabTextColor(false), text) << flags << " " << withBackground;
        }
    }
    // Spot values: flags 31 on the advanced settings' yellow.
    CEnTabCtrl tabs;
    tabs.SetBkgndColor(bg);
    CEnTabCtrl::SetLookFlags(31);
    // 246 and 252 times 1.4 pass 255 and are capped; 55 x 1.4 = 77.
    EXPECT_EQ(tabs.TabColor(true), RGB(255, 255, 77));
    // Times 0.9: 221.4, 226.8 and 49.5, each cut.
    EXPECT_EQ(tabs.TabColor(false), RGB(221, 226, 49));
    EXPECT_EQ(tabs.TabTextColor(false), RGB(123, 126, 27));
}

TEST_F(TabControl, GradientBandsAndTheFlatFillOfPaletteDisplays) {
    CEnTabCtrl tabs;
    // ETC_FLAT is not set, so an unselected tab starts from the darkened face.
    CEnTabCtrl::SetLookFlags(ETC_GRADIENT);
    CBaseTabCtrl::SetDisplayDepthForTests(32);
    // Unselected: from 0.9 x face (216) to 0.7 x face (168) over 10 pixels, bands of 2.
    const std::vector<ColorRef> bands = tabs.FillBands(false, 10);
    ASSERT_EQ(bands.size(), 5u);
    const unsigned expected[] = {216, 207, 197, 188, 178};  // 216 + (168 - 216) * i / 10, i = 0, 2, 4, 6, 8
    // The step is cut towards zero before it is added: at i = 2, -48 x 2 / 10 = -9.6 becomes -9,
    // giving 207 and not 206.
    for (size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(bands[i], RGB(expected[i], expected[i], expected[i])) << i;
    // Each channel moves by itself, up or down: 0 + 3, 100 - 30, and 200 + 16 because 55 x 3 / 10
    // = 16.5 is cut.
    EXPECT_EQ(GradientBandColor(RGB(0, 100, 200), RGB(10, 0, 255), 3, 10), RGB(3, 70, 216));
    EXPECT_EQ(GradientBandColor(RGB(5, 5, 5), RGB(9, 9, 9), 4, 0), RGB(5, 5, 5)) << "an empty tab has no steps";

    // At a depth of 8 the gradient gives way to one band of the tab's plain colour; at 16 the five
    // bands are back.
    CBaseTabCtrl::SetDisplayDepthForTests(8);
    EXPECT_EQ(tabs.FillBands(false, 10), std::vector<ColorRef>{tabs.TabColor(false)});
    CBaseTabCtrl::SetDisplayDepthForTests(16);
    EXPECT_EQ(tabs.FillBands(false, 10).size(), 5u);
}

// Counts the virtual drawing steps and then passes each on to the base class, so the painting
// itself is unchanged.
class CountingTabs : public CEnTabCtrl {
public:
    int items = 0, frames = 0, borders = 0;
    std::vector<std::pair<int, bool>> order;
    void DrawItem(TabDrawItem& item) override {
        ++items;
        order.emplace_back(item.itemId, item.selected);
        CEnTabCtrl::DrawItem(item);
    }
    void DrawFrame(TabDrawItem& item) override {
        ++frames;
        CEnTabCtrl::DrawFrame(item);
    }
    void DrawTabBorder(TabDrawItem& item) override {
        ++borders;
        CEnTabCtrl::DrawTabBorder(item);
    }
};

TEST_F(TabControl, OnlyTheFullModePaintsFrameAndBorders) {
    for (int mode : {0, 1, 2}) {
        CountingTabs tabs;
        for (const char* t : {"RAW", "NTFS", "FAT"}) tabs.addTab(QString::fromLatin1(t));
        tabs.setCurrentIndex(1);
        tabs.SetDrawMode(mode);
        tabs.resize(300, 40);
        // grab paints the control without showing it, so the counts belong to this one painting.
        tabs.grab();
        EXPECT_EQ(tabs.frames, mode == 2 ? 1 : 0) << mode;
        EXPECT_EQ(tabs.borders, mode == 2 ? 3 : 0) << mode;
        EXPECT_EQ(tabs.items, mode == 0 ? 0 : 3) << mode;
        if (mode == 2) {
            // Tabs are drawn from the last to the first with the selected one held back to the
            // end, so its edges lie over its neighbours.
            const std::vector<std::pair<int, bool>> backToFrontSelectedLast = {{2, false}, {0, false}, {1, true}};
            EXPECT_EQ(tabs.order, backToFrontSelectedLast);
        }
    }
}

TEST_F(TabControl, AdvancedSettingsSheetSetsItsStrip) {
    CAdvanceSettingPropSheet sheet;
    sheet.addTab(new QWidget, QStringLiteral("RAW"));
    sheet.OnInitDialog();
    EXPECT_EQ(sheet.TabStrip().DrawMode(), CBaseTabCtrl::kOwnerDrawTabs);
    EXPECT_EQ(sheet.TabStrip().BkgndColor(), RGB(246, 252, 55));
    EXPECT_EQ(CEnTabCtrl::LookFlags(), 31u);
    // Takes effect only with the OnInitDialog that follows, which chooses the draw mode anew.
    sheet.SetPaintWhole(true);
    sheet.OnInitDialog();
    EXPECT_EQ(sheet.TabStrip().DrawMode(), CBaseTabCtrl::kPaintEverything);
    sheet.resize(300, 200);
    const QImage shot = sheet.grab().toImage();
    // Close to the bottom right corner of the 300 x 200 sheet, far from the single tab.
    EXPECT_EQ(shot.pixelColor(295, 195), QColor(214, 230, 255));
}

}  // namespace
