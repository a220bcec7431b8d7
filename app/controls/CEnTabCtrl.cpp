// Look-flag colours and the painting of tabs, their borders and the page frame.
#include "CEnTabCtrl.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/ui/Paint.h"
#include "platform/ui/SysColor.h"

using namespace velta::ui;

namespace {

// Derives tab colours from one set of look flags shared by all CEnTabCtrl objects and paints tabs,
// borders and the page frame with them. TabColor picks the face colour, from which FillBands
// builds the fill and the two border methods take a lighter and a darker edge. The base class's
// paintEvent calls the drawing methods and decides their order and rectangles. The background set
// through SetBkgndColor takes part only where the flags let it.
uint32_t g_lookFlags = 0;

// Scales the three colour bytes separately; the cap keeps a bright one from spilling into its
// neighbour. With factor 1.5, 100 becomes 150, while 200 would give 300 and is held to 255.
ColorRef Scale(ColorRef c, double f) {
    auto channel = [f](unsigned v) { return static_cast<unsigned>(std::min(255.0, static_cast<double>(v) * f)); };
    return RGB(channel(c & 0xFFu), channel((c >> 8) & 0xFFu), channel((c >> 16) & 0xFFu));
}

int Channel(ColorRef c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

}  // namespace

ColorRef ScaleColorDown(ColorRef color, double factor) { return Scale(color, std::clamp(factor, 0.0, 1.0)); }

ColorRef ScaleColorUp(ColorRef color, double factor) { return Scale(color, std::max(factor, 1.0)); }

ColorRef GradientBandColor(ColorRef start, ColorRef end, int offset, int height) {
    if (height <= 0) return start;
    auto mix = [&](int shift) {
        const int c = Channel(start, shift);
        // The difference is signed, so a channel can fall as well as rise: from 200 to 100 at
        // offset 6 of 20 it is 200 + (-600 / 20) = 170. Multiplying before dividing keeps the
        // integer result from dropping to 0.
        return static_cast<unsigned>(c + (Channel(end, shift) - c) * offset / height);
    };
    return RGB(mix(0), mix(8), mix(16));
}

CEnTabCtrl::CEnTabCtrl(QWidget* parent) : CBaseTabCtrl(parent) {}

// Changes the look of every CEnTabCtrl but repaints none; a tab bar already on screen shows it at
// its next paint.
void CEnTabCtrl::SetLookFlags(uint32_t flags) { g_lookFlags = flags; }
uint32_t CEnTabCtrl::LookFlags() { return g_lookFlags; }

ColorRef CEnTabCtrl::Base(bool colourBitsAllow) const {
    return colourBitsAllow && HasColor() ? m_background : GetSysColor(COLOR_BTNFACE);
}

ColorRef CEnTabCtrl::TabColor(bool selected) const {
    const uint32_t f = g_lookFlags;
    if (selected) {
        if (f & ETC_SELECTION) return ScaleColorUp(Base(f & ETC_COLOR), 1.4);
        return GetSysColor(COLOR_BTNFACE);
    }
    // Back tabs are shaded with ETC_BACKTABS on and also with ETC_FLAT off. The remaining flat
    // case takes the background colour even without ETC_COLOR.
    if ((f & ETC_BACKTABS) || !(f & ETC_FLAT)) return ScaleColorDown(Base(f & ETC_COLOR), 0.9);
    return HasColor() ? m_background : GetSysColor(COLOR_BTNFACE);
}

ColorRef CEnTabCtrl::TabTextColor(bool selected) const {
    if (selected) return GetSysColor(COLOR_WINDOWTEXT);
    // Here either ETC_COLOR or ETC_FLAT is enough to derive the text from the tab bar's own
    // background, at half brightness.
    return ScaleColorDown(Base(g_lookFlags & (ETC_COLOR | ETC_FLAT)), 0.5);
}

std::vector<ColorRef> CEnTabCtrl::FillBands(bool selected, int height) const {
    const ColorRef c = TabColor(selected);
    // A palette display cannot show the steps, so it gets the flat fill.
    if (!(g_lookFlags & ETC_GRADIENT) || DisplayDepth() <= 15) return {c};
    const ColorRef e = selected ? GetSysColor(COLOR_BTNFACE) : ScaleColorDown(Base(g_lookFlags & ETC_COLOR), 0.7);
    std::vector<ColorRef> bands;
    // A height of 23 gives 12 bands at offsets 0 to 22, and DrawItem trims the last one to a
    // single row.
    for (int i = 0; i < height; i += 2) bands.push_back(GradientBandColor(c, e, i, height));
    return bands;
}

void CEnTabCtrl::DrawItem(TabDrawItem& item) {
    QPainter& p = *item.painter;
    QRect r = item.rect;
    // In kPaintEverything the base class cut 2 pixels off a back tab's foot; this puts them back
    // for the fill.
    r.setBottom(r.bottom() + (item.selected ? -1 : 2));
    const std::vector<ColorRef> bands = FillBands(item.selected, r.height());
    if (bands.size() == 1) {
        p.fillRect(r, FromColorRef(bands[0]));
    } else {
        for (size_t b = 0; b < bands.size(); ++b) {
            const int y = r.y() + static_cast<int>(b) * 2;
            p.fillRect(QRect(r.x(), y, r.width(), std::min(2, r.y() + r.height() - y)), FromColorRef(bands[b]));
        }
    }
    r.setLeft(r.left() + 3);
    r.setTop(r.top() + (item.selected ? 4 : 3));
    r.setRight(r.right() - 3);
    // The fill is already down, so an index out of range leaves a coloured tab without text.
    if (item.itemId < 0 || item.itemId >= count()) return;
    const QString text = tabText(item.itemId).left(99);
    if (text.isEmpty()) return;
    p.setPen(FromColorRef(TabTextColor(item.selected)));
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, r.width());
    p.drawText(QRect(r.x(), r.y(), r.width(), 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void CEnTabCtrl::DrawFrame(TabDrawItem& item) {
    const ColorRef face = TabColor(false);
    const QColor light = FromColorRef(ScaleColorUp(face, 1.5));
    const QColor dark = FromColorRef(ScaleColorDown(face, 0.75));
    QPainter& p = *item.painter;
    const QRect& r = item.rect;
    // The light edges stop one pixel short, leaving the top right and bottom left corners to the
    // dark ones.
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), light);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), light);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
}

void CEnTabCtrl::DrawTabBorder(TabDrawItem& item) {
    const ColorRef face = TabColor(item.selected);
    const QColor light = FromColorRef(ScaleColorUp(face, 1.5));
    const QColor dark = FromColorRef(ScaleColorDown(face, 0.75));
    QPainter& p = *item.painter;
    const QRect& r = item.rect;
    if (item.selected || (g_lookFlags & ETC_BACKTABS)) {
        const int bottom = r.bottom() + (item.selected ? -1 : 1);
        p.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(r.left(), bottom)), light);
        p.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top())), light);
        p.fillRect(QRect(QPoint(r.right(), r.top()), QPoint(r.right(), bottom)), dark);
    } else {
        // The left separator lies 1 pixel outside the rectangle, so where tabs touch it falls on
        // the previous tab's right edge.
        p.fillRect(QRect(QPoint(r.left() - 1, r.top()), QPoint(r.left() - 1, r.bottom())), dark);
        p.fillRect(QRect(QPoint(r.right(), r.top()), QPoint(r.right(), r.bottom())), dark);
    }
}
