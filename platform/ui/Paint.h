// Text drawing with the platform's DrawText flags.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QImage;
class QPainter;
class QWidget;

namespace velta::ui {

// DrawText format flags, with their platform values.
enum DtFlags : uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
    DT_WORD_ELLIPSIS = 0x40000,
};

// Alignment and wrapping as Qt text flags (ellipses are applied by DrawTextDt).
int DtToQt(uint32_t dt);
// DrawText: draws text in the rectangle with the flags; "&" marks a mnemonic unless DT_NOPREFIX.
void DrawTextDt(QPainter& painter, const QRect& rect, const QString& text, uint32_t dt);

// DrawFrameControl's check box: the style's own indicator, checked or not, enabled or not.
void DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, bool enabled, const QWidget* widget);

// A skinned window's frame from its skin picture: the caption band stretched across the top with its two corners kept,
// the bottom corners, and the bottom and side edges stretched from one border square of the picture each.
void DrawSkinFrame(QPainter& painter, const QImage& skin, const QSize& window, int captionHeight, int borderWidth);

}  // namespace velta::ui
