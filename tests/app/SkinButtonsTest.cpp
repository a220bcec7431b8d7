// Skin buttons: state bitmaps by pixel, hover notices, caption colours and the size of a button made by code.
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <cctype>
#include <map>
#include <gtest/gtest.h>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CRecoveryModeButtonPlus.h"
#include "app/controls/CTextCenterButtonPlusBlue.h"
#include "app/controls/CTextSmallIconButtonPlus.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Fonts.h"
#include "res/SkinCatalog.h"

namespace {

using velta::res::kStateDisabled;
using velta::res::kStateHover;
using velta::res::kStateNormal;
using velta::res::kStatePressed;

// Puts skin buttons into a state with synthetic events, setDown or setEnabled, then reads the
// painted result back from a grab. Pixel masks off the alpha byte, so a grabbed pixel compares
// directly with the colour constants of the skin catalogue. Bitmap choice is checked at one pixel,
// caption colour by counting pixels over a whole area. The hover tests also record what the button
// tells its listener.
uint32_t Pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixel(x, y) & 0xFFFFFFu; }

// sendEvent delivers synchronously, so the handler has run when Enter returns and the next line
// can check the look. No real pointer and no shown window are needed.
void Enter(QWidget& w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
}

struct StateCase {
    const char* name;  // also the case's name: letters and blanks only
    int hover, pressed, disabled;  // bitmap ids, 0 = none
    // Applied by the test in this order. Several may be set at once, which is how a row checks
    // that one state wins over another.
    bool enter, down, disable;
    uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing case prints as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class SkinButtonStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(SkinButtonStates, PressedThenDisabledThenHoverThenNormalSkippingMissingBitmaps) {
    const StateCase& c = GetParam();
    CButtonPlus b(581, c.hover, c.pressed, c.disabled);
    b.resize(b.BitmapSize());
    if (c.enter) Enter(b);
    if (c.down) b.setDown(true);
    // Comes after Enter because the "disabled" row sets both: the disabled bitmap must win over an
    // active hover.
    if (c.disable) b.setEnabled(false);
    EXPECT_EQ(Pixel(b, 1, 1), c.expected) << c.name;
}

// A state whose id is 0 falls through to the next look. With pressed = 0, a button both entered
// and down shows hover; with hover = 0, an entered one shows normal.
INSTANTIATE_TEST_SUITE_P(
    Table, SkinButtonStates,
    ::testing::Values(StateCase{"normal", 582, 583, 584, false, false, false, kStateNormal},
                      StateCase{"hover", 582, 583, 584, true, false, false, kStateHover},
                      StateCase{"pressed", 582, 583, 584, true, true, false, kStatePressed},
                      StateCase{"disabled", 582, 583, 584, true, false, true, kStateDisabled},
                      StateCase{"no pressed bitmap hover", 582, 0, 584, true, true, false, kStateHover},
                      StateCase{"disabled without its bitmap looks enabled", 582, 583, 0, false, false, true, kStateNormal},
                      StateCase{"no hover bitmap", 0, 583, 584, true, false, false, kStateNormal}),
    [](const ::testing::TestParamInfo<StateCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a case name, and names must be
        // unique. "no hover bitmap" becomes "no_hover_bitmap", so two names differing only in
        // punctuation would clash.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters: isalnum is undefined for a negative char.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

class Listener : public IButtonPromptChange {
public:
    void SetPrompt(int id, const std::string& prompt) override { calls.push_back("set " + std::to_string(id) + " " + prompt); }
    void RestorePrompt(int id) override { calls.push_back("restore " + std::to_string(id)); }
    // One list for both kinds of call, so a single comparison checks their count, order and
    // arguments.
    std::vector<std::string> calls;
};

TEST(SkinButton, HoverTellsTheListenerOncePerEntryAndFocusLossEndsTheLook) {
    // Declared before the button, so the button is destroyed first and leaves its parent's child
    // list. The other way round the parent would delete an object on the stack.
    QWidget parent;
    CButtonPlus b(581, 582, 583, 584);
    b.Create(&parent, 1234);
    Listener listener;
    b.SetListener(&listener);
    b.SetPromptText("Scan the whole disk");
    Enter(b);
    Enter(b);  // a second move inside is no new entry
    EXPECT_EQ(Pixel(b, 1, 1), kStateHover);
    Leave(b);
    // A second leave without an entry between must not restore the prompt again.
    Leave(b);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"set 1234 Scan the whole disk", "restore 1234"}));
    EXPECT_EQ(Pixel(b, 1, 1), kStateNormal);

    Enter(b);
    // The pointer has entered and not left, so the hover look can end here only through the loss
    // of focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&b, &out);
    EXPECT_EQ(Pixel(b, 1, 1), kStateNormal);
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
}

TEST(SkinButton, MadeByCodeTakesTheNormalBitmapsSize) {
    QWidget parent;
    CButtonPlus b(383, 382, 381, 380);
    // There is no resize in this test: the size checked below comes from Create alone.
    b.Create(&parent, 77);
    EXPECT_EQ(b.size(), QSize(83, 34));
    EXPECT_EQ(velta::ui::GetDlgCtrlID(&b), 77);
    // The parent is never shown, so isVisible would be false. isVisibleTo asks whether the button
    // would appear along with its parent.
    EXPECT_TRUE(b.isVisibleTo(&parent));
}

// The colour of the caption's glyphs: the most common pixel that is neither the bitmap nor its outline.
QColor GlyphColour(QWidget& w, const QRect& area, uint32_t ground) {
    const QImage img = w.grab().toImage();
    std::map<uint32_t, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t p = img.pixel(x, y) & 0xFFFFFFu;
            // Blended shades at the letters' edges are counted too, but they spread over many
            // values, so the solid inside of the strokes wins.
            if (p != ground && p != velta::res::kGlyph) ++counts[p];
        }
    }
    // If nothing is counted the result is black. On a tie the lowest colour value wins, as the map
    // runs upwards and the comparison is strict.
    uint32_t best = 0;
    int most = 0;
    for (const auto& [p, n] : counts) {
        if (n > most) most = n, best = p;
    }
    return QColor::fromRgb(best);
}

TEST(SkinButton, SmallIconCaptionColourFollowsTheStateAndBlueStaysBlue) {
    struct Case {
        bool enter, down, disable;
        uint32_t ground;
        QColor text;
    };
    const Case cases[] = {{false, false, false, kStateNormal, QColor(46, 88, 120)},
                          {true, false, false, kStateHover, QColor(127, 152, 173)},
                          {false, true, false, kStatePressed, QColor(150, 167, 181)},
                          {false, false, true, kStateDisabled, QColor(177, 180, 179)}};
    for (const Case& c : cases) {
        CTextSmallIconButtonPlus b(581, 582, 583, 584, 331);
        b.setText(QStringLiteral("MMMM"));
        b.setFont(velta::ui::MakeFont("Arial", 30, velta::ui::kFontBold));
        b.resize(b.BitmapSize());
        if (c.enter) Enter(b);
        if (c.down) b.setDown(true);
        if (c.disable) b.setEnabled(false);
        // The text starts 38 pixels in and 13 down; left of that only the bitmap shows.
        EXPECT_EQ(GlyphColour(b, QRect(38, 13, 50, 20), c.ground), c.text) << c.text.name().toStdString();
        EXPECT_EQ(Pixel(b, 20, 20), c.ground);
    }
    CTextCenterButtonPlusBlue blue(581, 582, 583, 584, 331);
    blue.setText(QStringLiteral("MMM"));
    blue.setFont(velta::ui::MakeFont("Arial", 30, velta::ui::kFontBold));
    blue.resize(blue.BitmapSize());
    // Disabled is the telling state: the small-icon button turns grey here, while this one must
    // keep the colour the other has when normal.
    blue.setEnabled(false);
    EXPECT_EQ(GlyphColour(blue, QRect(10, 7, 75, 28), kStateDisabled), QColor(46, 88, 120));
}

TEST(SkinButton, RecoveryModeTileCarriesItsStringsAndTileSize) {
    CRecoveryModeButtonPlus tile;
    EXPECT_EQ(tile.BitmapSize(), QSize(280, 350));
    EXPECT_EQ(tile.Title(), QStringLiteral("Raw Drive Recovery"));
    EXPECT_TRUE(tile.Description().startsWith(QStringLiteral("Recover raw drive")));
    tile.resize(tile.BitmapSize());
    tile.setFont(velta::ui::MakeFont("Arial", 16, velta::ui::kFontBold));
    // The title sits on the footer band in near-white.
    EXPECT_EQ(GlyphColour(tile, QRect(0, 315, 280, 30), velta::res::kTileFooter), QColor(238, 237, 237));
}

}  // namespace
