// DrawText over QPainter: alignment, word breaks, single lines, ellipses and mnemonic prefixes.
#include "Paint.h"

#include <QFontMetrics>
#include <QImage>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace velta::ui {

// Maps DrawText flags to Qt's and draws text, check boxes and skinned frames. DrawTextDt shortens
// the text first if asked, then passes the same flags through DtToQt. The other two functions
// stand alone: one asks the widget's style, the other scales pieces of a picture.
int DtToQt(uint32_t dt) {
    int f = 0;
    // Centre wins when both DT_CENTER and DT_RIGHT are set.
    f |= (dt & DT_CENTER) ? Qt::AlignHCenter : ((dt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    // Vertical placement only applies to single lines on the platform.
    if (dt & DT_SINGLELINE) {
        f |= (dt & DT_VCENTER) ? Qt::AlignVCenter : ((dt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop);
        f |= Qt::TextSingleLine;
    } else {
        f |= Qt::AlignTop;
        if (dt & DT_WORDBREAK) f |= Qt::TextWordWrap;
    }
    f |= (dt & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    return f;
}

void DrawTextDt(QPainter& painter, const QRect& rect, const QString& text, uint32_t dt) {
    QString shown = text;
    // Word break wins over the ellipsis flags. The mnemonic flag is passed on so that a hidden "&"
    // does not count towards the width.
    if ((dt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(dt & DT_WORDBREAK)) {
        shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width(),
                                                 (dt & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic);
    }
    painter.drawText(rect, DtToQt(dt), shown);
}

void DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, bool enabled, const QWidget* widget) {
    QStyleOptionButton option;
    option.rect = rect;
    option.state = (checked ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

void DrawSkinFrame(QPainter& painter, const QImage& skin, const QSize& window, int captionHeight, int borderWidth) {
    const int W = window.width(), H = window.height(), C = captionHeight, B = borderWidth;
    const int iw = skin.width(), ih = skin.height();
    struct Piece {
        QRect dst;
        QRect src;
    };
    // Order matters, as later pieces cover earlier ones: the bottom strip and caption band span
    // the full width, then the corners go over their ends. For a 400 by 300 window with caption 30
    // and border 4, the strip is 400 by 4 at y 296, and each side edge is 240 high, starting at y
    // 30.
    const Piece pieces[] = {
        {QRect(0, H - B, W, B), QRect(C, ih - B, B, B)},
        {QRect(W - C, H - C, C, C), QRect(iw - C, ih - C, C, C)},
        {QRect(0, H - C, C, C), QRect(0, ih - C, C, C)},
        {QRect(0, C, B, H - 2 * C), QRect(0, C, B, B)},
        {QRect(W - B, C, B, H - 2 * C), QRect(iw - B, C, B, B)},
        {QRect(0, 0, W, C), QRect(0, 0, iw, C)},
        {QRect(0, 0, C, C), QRect(0, 0, C, C)},
        {QRect(W - C, 0, C, C), QRect(iw - C, 0, C, C)},
    };
    for (const Piece& piece : pieces) painter.drawImage(piece.dst, skin, piece.src);
}

}  // namespace velta::ui
