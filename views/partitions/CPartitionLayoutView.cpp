// Painting of the partition boxes: frame, title strip, body with the partition icon, its name, size, file system
// and rank.
#include "views/partitions/CPartitionLayoutView.h"

#include <QPainter>
#include <QScrollBar>
#include <cstdio>

#include "app/UiHelpers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Paints the partition boxes and keeps the scroll bar in step with the bands that hold them.
// AddPartitionBox and RemovePartitionBox change the bands; if the stacking changed, they run
// LayoutRows first and emit layoutChanged after it, so a listener reads the new total height. Box
// rectangles are stored unscrolled, and paintEvent shifts the painter by the scroll position.
constexpr ColorRef kBackground = RGB(146, 170, 203);
constexpr ColorRef kBoxFill = RGB(196, 206, 219);
constexpr ColorRef kBoxFrame = RGB(58, 60, 75);
constexpr ColorRef kTitleStrip = RGB(84, 151, 84);
constexpr ColorRef kBody = RGB(236, 240, 244);
constexpr int kIconWidth = 20;
constexpr int kIconHeight = 22;
constexpr int kBoxTextId = 61358;  // "%s, %s,\r\nRank: %.2f%%"

}  // namespace

CPartitionLayoutView::CPartitionLayoutView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_font(MakeFont("MS Sans Serif", 14)),
      m_boxFont(MakeFont("MS Sans Serif", 14, kFontBold)),
      m_icon(LoadBitmapRes(kIconResource)) {
    setFrameShape(QFrame::NoFrame);
    // Bands are laid out to the viewport's width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(10);
}

void CPartitionLayoutView::RemoveAllPartitionBoxes() {
    m_bands.RemoveAll();
    viewport()->update();
}

void CPartitionLayoutView::LayoutRows() {
    m_bands.Layout(0, viewport()->width());
    // The range is the part that does not fit: three bands of 80 in a viewport 100 high give 0 to
    // 140, and 0 when they all fit. If the bar appears or goes, the viewport changes width and
    // resizeEvent runs this function again with the new width.
    verticalScrollBar()->setRange(0, std::max(0, m_bands.TotalHeight() - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    viewport()->update();
}

// A box that joins an existing band was already placed there by Add, so a repaint is enough. A new
// band has no rectangle until LayoutRows gives it one.
void AddPartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info) {
    const bool newBand = view.m_bands.Add(info);
    if (newBand) {
        view.LayoutRows();
        emit view.layoutChanged();
    }
    view.viewport()->update();
}

// Restacks only when a band went away, since the bands below it then move up; otherwise the
// remaining boxes keep their places.
void RemovePartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info) {
    if (view.m_bands.Remove(info)) {
        view.LayoutRows();
        emit view.layoutChanged();
    }
    view.viewport()->update();
}

void CPartitionLayoutView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    LayoutRows();
}

// Repaints everything instead of shifting pixels, because paintEvent reads the scroll position
// itself.
void CPartitionLayoutView::scrollContentsBy(int, int) { viewport()->update(); }

void CPartitionLayoutView::DrawBox(QPainter& painter, const PartitionBox& box) const {
    const QRect& r = box.rect;
    painter.fillRect(r, FromColorRef(kBoxFill));
    painter.setPen(FromColorRef(kBoxFrame));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen draws its right and bottom lines just outside the given size,
    // so one pixel comes off to keep the frame within the box.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect strip = PartitionBoxTitleStrip(r);
    // The strip loses 4 pixels on each side, so a box 8 pixels wide or less ends here.
    if (strip.isEmpty()) return;
    painter.fillRect(strip, FromColorRef(kTitleStrip));
    const QRect body = PartitionBoxBody(r);
    painter.fillRect(body, FromColorRef(kBody));
    const QRect iconRect(body.left() + 4, body.top(), kIconWidth, kIconHeight);
    if (!m_icon.isNull()) {
        painter.save();
        // Clipping to the body's right edge keeps the 20-pixel icon from spilling out of a narrow
        // box; restore lifts the clip before the text is drawn.
        painter.setClipRect(iconRect.intersected(QRect(body.topLeft(), QPoint(body.right(), body.top() + kIconHeight - 1))));
        painter.fillRect(iconRect, FromColorRef(kBody));
        DrawTransparentBitmap(painter, m_icon.toImage(), iconRect.left(), iconRect.top(), kIconWidth, kIconHeight, 0, 0,
                              FromColorRef(kBody));
        painter.restore();
    }
    painter.setPen(Qt::black);
    painter.setFont(m_boxFont);
    DrawTextDt(painter, QRect(QPoint(iconRect.right() + 5, body.top() + 4), QPoint(body.right() - 2, body.top() + 19)),
               QString::fromUtf8(box.info.name), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    painter.setFont(m_font);
    const uint64_t sectors = box.info.endSector - box.info.firstSector + 1;
    char text[400];
    // The arguments must match the resource text in number, order and type. The rank is a
    // fraction, so 0.875 prints as 87.50, and a text longer than the buffer is cut. The temporary
    // strings live until the call ends.
    std::snprintf(text, sizeof text, LoadStr(kBoxTextId).c_str(), FormatSectorSize(sectors).c_str(),
                  GetFileSystemName(static_cast<int>(box.info.fileSystem)).c_str(), box.info.rank * 100);
    QString shown = QString::fromUtf8(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    DrawTextDt(painter, QRect(QPoint(body.left() + 4, body.top() + 22), QPoint(body.right() - 2, body.bottom() - 2)), shown,
               DT_NOPREFIX);
}

void CPartitionLayoutView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(m_font);
    const int y = verticalScrollBar()->value();
    painter.fillRect(viewport()->rect(), FromColorRef(kBackground));
    // With the bar at 80, the second band, stored at y 80, is drawn at the top of the viewport.
    painter.translate(0, -y);
    painter.fillRect(QRect(0, 0, viewport()->width(), m_bands.TotalHeight()), FromColorRef(kBackground));
    for (const auto& row : m_bands.Rows()) {
        for (const auto& box : row->boxes) DrawBox(painter, *box);
    }
}
