// The progress bar, colours, window regions, text flags, owner-drawn states, fonts and the main-window lock.
#include <QDialog>
#include <QFontInfo>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/Fonts.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Window.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

// Exercises controls that keep the platform's conventions on top of Qt, partly through return
// values and partly by painting into images and reading pixels. Where a look depends on style or
// font, two pictures are only required to differ. The main window, the tick source and the local
// time source are set for the whole process, so the tests that replace them set them back to null
// at the end.
TEST(ColorRef, LowByteIsRed) {
    // From the low byte up, 9C is red 156, AA green 170 and BD blue 189.
    EXPECT_EQ(FromColorRef(0xBDAA9C), QColor(156, 170, 189));
    EXPECT_EQ(FromColorRef(0xFF8600), QColor(0, 134, 255));
    EXPECT_EQ(RGB(0, 134, 255), 0xFF8600u);
    EXPECT_EQ(ToColorRef(QColor(97, 185, 228)), RGB(97, 185, 228));
}

TEST(ProgressCtrl, RangePositionStepAndWrap) {
    ProgressCtrl bar;
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);

    bar.SetRange32(0, 50);
    // The setters return the old value, here 0, and not the position reached.
    EXPECT_EQ(bar.SetPos(80), 0);
    EXPECT_EQ(bar.GetPos(), 50);  // clamped
    bar.SetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);

    EXPECT_EQ(bar.SetStep(20), 10);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 40);
    // 40 + 20 is 60, past 50. The bar goes on from the minimum with the 10 left over, not from 0.
    EXPECT_EQ(bar.StepIt(), 40);
    EXPECT_EQ(bar.GetPos(), 10);  // 60 passes 50: starts over from the minimum

    bar.SetPos(45);
    // OffsetPos stops at the end where StepIt wraps: 45 + 30 gives 50.
    EXPECT_EQ(bar.OffsetPos(30), 45);
    EXPECT_EQ(bar.GetPos(), 50);
    // A new range pulls the position in with it, from 50 to 20.
    bar.SetRange32(10, 20);
    EXPECT_EQ(bar.GetPos(), 20);
    // Reversed bounds are swapped, so the lower one is always reported first.
    bar.SetRange32(30, 5);  // reversed
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 30);
    bar.SetRange32(7, 7);
    // A range of no length leaves nothing to wrap by, so the step must stay at 7 and not divide by
    // zero.
    EXPECT_EQ(bar.StepIt(), 7);
    EXPECT_EQ(bar.GetPos(), 7);
}

TEST(ProgressCtrl, PaintsTheFilledShareInTheBarColour) {
    ProgressCtrl bar;
    bar.resize(200, 14);
    EXPECT_EQ(bar.SetBarColor(RGB(97, 185, 228)), RGB(0, 120, 215));
    bar.SetBkColor(RGB(242, 247, 250));
    // One of four steps on 200 pixels fills the first 50. The samples at 49 and 51 lie on either
    // side of the edge.
    bar.SetRange32(0, 4);
    bar.SetPos(1);
    const QImage img = bar.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 7), QColor(97, 185, 228));
    EXPECT_EQ(img.pixelColor(49, 7), QColor(97, 185, 228));
    EXPECT_EQ(img.pixelColor(51, 7), QColor(242, 247, 250));
    EXPECT_EQ(img.pixelColor(199, 7), QColor(242, 247, 250));
}

TEST(WindowRegion, RoundCornersFollowTheSize) {
    const QRegion r = RoundRegion(QSize(100, 60), 9, 9);
    // The region is one pixel larger than the client to the right and below, so those corners are cut less.
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(99, 0)));
    EXPECT_FALSE(r.contains(QPoint(0, 59)));
    EXPECT_FALSE(r.contains(QPoint(100, 30)));
    EXPECT_TRUE(r.contains(QPoint(50, 0)));
    EXPECT_TRUE(r.contains(QPoint(0, 30)));
    EXPECT_TRUE(r.contains(QPoint(50, 30)));

    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.resize(100, 60);
    w.show();
    SetRoundRegion(&w, 9, 9);
    EXPECT_TRUE(w.mask().contains(QPoint(99, 30)));
    // The region is not set again: it has to follow the resize by itself, or the widget would stay
    // clipped to 100 by 60.
    w.resize(200, 80);
    EXPECT_TRUE(w.mask().contains(QPoint(199, 40)));
    EXPECT_FALSE(w.mask().contains(QPoint(199, 0)));
}

TEST(DrawText, FlagsMapToQtAndEllipsesShorten) {
    // DT_NOPREFIX keeps Qt::TextShowMnemonic out of the result; the last case below leaves the
    // flag away and gets it.
    EXPECT_EQ(DtToQt(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX), int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine));
    EXPECT_EQ(DtToQt(DT_WORDBREAK | DT_NOPREFIX), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
    // Without DT_SINGLELINE the vertical flags have no effect, as on the platform.
    EXPECT_EQ(DtToQt(DT_RIGHT | DT_VCENTER), int(Qt::AlignRight | Qt::AlignTop | Qt::TextShowMnemonic));

    QImage full(60, 20, QImage::Format_RGB32), elided(60, 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so both start white and can differ only by the text.
    for (QImage* img : {&full, &elided}) img->fill(Qt::white);
    const QString text = "a long file name that cannot fit.txt";
    {
        QPainter p(&full);
        DrawTextDt(p, full.rect(), text, DT_SINGLELINE | DT_NOPREFIX);
    }
    {
        QPainter p(&elided);
        // Only DT_END_ELLIPSIS is added, on a text far too long for 60 pixels.
        DrawTextDt(p, elided.rect(), text, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    EXPECT_NE(full, elided);
}

namespace {

// Records the state it is asked to draw and shows it as one flat colour, so a single pixel tells
// which state won: disabled before selected before hover.
class StateButton : public OwnerDrawButton {
public:
    DrawItemState last;
    int draws = 0;

protected:
    void DrawItem(QPainter& p, const DrawItemState& s) override {
        last = s;
        ++draws;
        p.fillRect(rect(), s.disabled ? Qt::gray : (s.selected ? Qt::darkBlue : (s.hover ? Qt::cyan : Qt::blue)));
    }
};

}  // namespace

TEST(OwnerDrawButton, DrawItemSeesPressedDisabledAndHover) {
    StateButton b;
    b.resize(40, 20);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);  // wherever the offscreen cursor starts
    // grab() paints at once, so DrawItem has run by the time the pixel is read.
    EXPECT_EQ(b.grab().toImage().pixelColor(5, 5), QColor(Qt::blue));
    b.setDown(true);
    EXPECT_EQ(b.grab().toImage().pixelColor(5, 5), QColor(Qt::darkBlue));
    EXPECT_TRUE(b.last.selected);
    b.setDown(false);
    // Hover is driven by events sent directly, so the test does not depend on a real cursor.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.IsHover());
    EXPECT_EQ(b.grab().toImage().pixelColor(5, 5), QColor(Qt::cyan));
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_FALSE(b.IsHover());
    b.setEnabled(false);
    EXPECT_EQ(b.grab().toImage().pixelColor(5, 5), QColor(Qt::gray));
    EXPECT_TRUE(b.last.disabled);
}

TEST(Text, LimitsCountCharactersNotBytes) {
    // The emoji counts as one character, though it takes two UTF-16 units and four UTF-8 bytes.
    EXPECT_EQ(CharCount("aé日😀"), 4u);
    // The cut falls after the emoji and never inside it.
    EXPECT_EQ(LeftChars("aé日😀z", 4), "aé日😀");
    EXPECT_EQ(LeftChars("日本語", 2), "日本");
    EXPECT_EQ(LeftChars("ab", 5), "ab");
    EXPECT_EQ(Utf8(Qs("ü")), "ü");
}

TEST(Fonts, PixelHeightsAndDialogFontsResolveToTheMetricCompatibleFace) {
    const QFont arial = MakeFont("Arial", 17);
    EXPECT_EQ(arial.pixelSize(), 17);
    EXPECT_EQ(MakeFont("Arial", 20, kFontBold).weight(), QFont::Bold);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    EXPECT_EQ(TemplateFont("MS Shell Dlg", 8).pixelSize(), 11);
    for (const char* face : {"Arial", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif"}) {
        // QFontInfo reports the face really used, not the one asked for, so this holds only where
        // Liberation Sans is installed.
        EXPECT_EQ(QFontInfo(MakeFont(face, 14)).family(), "Liberation Sans") << face;
    }
}

TEST(MainWindowLock, DisablesTheFrameButNotTheDialogsOverIt) {
    QWidget frame;
    auto* view = new QPushButton("view", &frame);
    auto* already = new QPushButton("off", &frame);
    // Disabled before the lock; unlocking must not switch it on.
    already->setEnabled(false);
    frame.show();
    SetMainWnd(&frame);
    QDialog progress(&frame);
    auto* cancel = new QPushButton("Cancel", &progress);
    progress.show();
    {
        MainWindowLock lock;
        {
            // Locks are counted: the end of the inner one must leave the frame locked.
            MainWindowLock nested;
        }
        EXPECT_TRUE(MainWindowLock::IsLocked());
        EXPECT_FALSE(view->isEnabled());
        EXPECT_TRUE(progress.isEnabled());
        EXPECT_TRUE(cancel->isEnabled());
        // Closing is refused as well, so the window cannot go away under the running work.
        EXPECT_FALSE(frame.close());
        EXPECT_TRUE(frame.isVisible());
    }
    EXPECT_FALSE(MainWindowLock::IsLocked());
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(already->isEnabled());
    progress.hide();
    EXPECT_TRUE(frame.close());
    // The frame is a local object, so the shared pointer to it is cleared before it is destroyed.
    SetMainWnd(nullptr);
}

namespace {
// A global, because the tick source is a plain function that can carry no state of its own.
uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }
SystemTime FakeLocalTime() { return SystemTime{2009, 3, 1, 2, 4, 5, 6, 0}; }
}  // namespace

TEST(UiClock, TicksWrapAndLocalTimeIsReplaceable) {
    velta::SetTickSource(FakeTick);
    g_fakeTick = 0xFFFFFF00u;
    const uint32_t start = GetTickCount();
    g_fakeTick = 0x100u;  // past the 32-bit wrap
    // Unsigned subtraction survives the wrap: 0x100 - 0xFFFFFF00 is 0x200 in 32 bits.
    EXPECT_EQ(TicksSince(start), 0x200u);
    velta::SetTickSource(nullptr);

    SetLocalTimeSource(FakeLocalTime);
    EXPECT_EQ(GetLocalTime().year, 2009);
    EXPECT_EQ(GetLocalTime().second, 6);
    SetLocalTimeSource(nullptr);
    const SystemTime now = GetLocalTime();
    // The year and month can only be checked loosely, as they now come from the real clock again.
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

TEST(DrawCheckBox, CheckedAndUncheckedDiffer) {
    QImage on(16, 16, QImage::Format_RGB32), off(16, 16, QImage::Format_RGB32);
    on.fill(Qt::white);
    off.fill(Qt::white);
    {
        QPainter p(&on);
        // Both pictures get the same arguments apart from the checked flag, so any difference
        // comes from the mark.
        DrawCheckBox(p, on.rect(), true, true, nullptr);
    }
    {
        QPainter p(&off);
        DrawCheckBox(p, off.rect(), false, true, nullptr);
    }
    EXPECT_NE(on, off);
}
