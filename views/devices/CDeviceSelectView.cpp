// Device rows: heights measured from their texts and icons, painting in document coordinates, selection rules of
// the mouse and the arrow keys, and scrolling that keeps a selected row in sight.
#include "views/devices/CDeviceSelectView.h"

#include <QBitmap>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "app/UiHelpers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Keeps the device rows stacked from 0 downwards in document coordinates, and lays out, paints,
// hit-tests and scrolls from that one list. A change to the rows or to a column width updates the
// rows first, then the document size and the scroll bar ranges. Painting and mouse handling
// convert between viewport and document with the two scroll bar values. Selection is a flag in the
// row, and the selecting methods keep at most one set. Icons and header belong in place before
// rows are added, because heights and cell widths are taken at that moment.
constexpr ColorRef kSelectedFill = 0xFFDBC1;  // RGB(193, 219, 255)
constexpr ColorRef kFill = 0xFFFFFF;
constexpr int kIconLeft = 2;
constexpr int kTextLeft = 4;
// DT_NOPREFIX keeps an ampersand in a device name as a character instead of underlining the letter
// after it.
constexpr uint32_t kSingleLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr uint32_t kMultiLine = DT_NOPREFIX;

// DrawText's calculated height from an empty rectangle: one line a line feed, nothing for no text.
int TextHeight(const QFontMetrics& fm, const std::string& text) {
    if (text.empty()) return 0;
    return fm.boundingRect(QRect(), Qt::TextExpandTabs, Qs(text)).height();
}

}  // namespace

CDeviceSelectView::CDeviceSelectView(QWidget* parent) : QAbstractScrollArea(parent), m_font(MakeFont("Arial", 15)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself, so an automatic background fill would only be
    // painted over.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
}

void CDeviceSelectView::LoadRowIcons(const std::array<int, kDeviceIconKinds>& bitmapIds) {
    for (size_t i = 0; i < m_icons.size(); ++i) {
        QPixmap bitmap = LoadBitmapRes(bitmapIds[i]);
        if (!bitmap.isNull()) {
            // Only a loaded bitmap has a pixel at (0, 0) to take the mask colour from; a null one
            // is stored as it is and later counts as no icon.
            const QImage image = bitmap.toImage();
            bitmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
        }
        // Cells point into this array, so rows already added show the new picture but keep the
        // height measured with the old one.
        m_icons[i] = bitmap;
    }
}

int CDeviceSelectView::HeaderWidth(int column) const {
    // m_header is a QPointer and turns null by itself when the header is deleted, so this test
    // also covers a header that has gone.
    if (m_header == nullptr || column >= m_header->count()) return 0;
    return m_header->sectionSize(column);
}

// The tallest cell sets the height. An icon counts with 10 pixels of padding, a text with its
// lines alone: a 32-pixel icon beside a 17-pixel text gives 42. A row with neither gets height 0
// and cannot be hit by the mouse.
int CDeviceSelectView::MeasureRowHeight(const DeviceRow& row) const {
    const QFontMetrics fm(m_font);
    int height = 0;
    for (const DeviceTextCell& cell : row.cells) {
        if (cell.icon != nullptr && !cell.icon->isNull()) height = std::max(height, cell.icon->height() + kIconPadding);
        height = std::max(height, TextHeight(fm, cell.text));
    }
    return height;
}

void CDeviceSelectView::AddDeviceRow(const DeviceRowInfo& info) {
    DeviceRow row;
    // The pointer stays valid as long as the view, because m_icons is a fixed array that never
    // moves its elements.
    const QPixmap* icon = info.iconKind >= 0 && info.iconKind < kDeviceIconKinds ? &m_icons[static_cast<size_t>(info.iconKind)] : nullptr;
    row.cells.push_back({icon, info.name, HeaderWidth(0)});
    row.cells.push_back({nullptr, info.sizeInSectors == 0 ? std::string() : FormatSectorSize(info.sizeInSectors), HeaderWidth(1)});
    row.cells.push_back({nullptr, info.information, HeaderWidth(2)});
    // Each row begins where the one above ends: rows of 42 and 34 pixels put the third at 76.
    row.top = m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height;
    row.itemData = info.itemData;
    row.height = MeasureRowHeight(row);
    m_rows.push_back(std::move(row));
    UpdateScrollSizes();
    viewport()->update();
}

void CDeviceSelectView::RecalcTops() {
    int top = 0;
    for (DeviceRow& row : m_rows) {
        row.top = top;
        top += row.height;
    }
}

void CDeviceSelectView::RemoveRow(int index) {
    if (index < 0 || index >= GetRowCount()) return;
    m_rows.erase(m_rows.begin() + index);
    // The rows below the erased one move up. This must come before UpdateScrollSizes, which reads
    // the document height from the last row's top.
    RecalcTops();
    UpdateScrollSizes();
    viewport()->update();
}

void CDeviceSelectView::RemoveAllRows() {
    m_rows.clear();
    UpdateScrollSizes();
    viewport()->update();
}

int CDeviceSelectView::GetSelectedRow() const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected != 0) return static_cast<int>(i);
    }
    return -1;
}

void* CDeviceSelectView::GetRowData(int index) const {
    if (index < 0 || index >= GetRowCount()) return nullptr;
    return m_rows[static_cast<size_t>(index)].itemData;
}

void CDeviceSelectView::SelectRow(int index) {
    if (index < 0 || index >= GetRowCount()) return;
    // At most one other row is selected, so the search stops at the first, and just the two rows
    // that change are repainted.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (static_cast<int>(i) != index && m_rows[i].selected != 0) {
            m_rows[i].selected = 0;
            InvalidateRow(m_rows[i]);
            break;
        }
    }
    DeviceRow& row = m_rows[static_cast<size_t>(index)];
    row.selected = 1;
    InvalidateRow(row);
    ScrollRowIntoView(row);
}

void CDeviceSelectView::ClearSelection() {
    for (DeviceRow& row : m_rows) {
        if (row.selected != 0) {
            row.selected = 0;
            break;
        }
    }
    viewport()->update();
}

int CDeviceSelectView::ScrollX() const { return horizontalScrollBar()->value(); }
int CDeviceSelectView::ScrollY() const { return verticalScrollBar()->value(); }

// The first row's width stands for the whole document, since the rows share the same columns.
void CDeviceSelectView::UpdateScrollSizes() { UpdateScrollSizes(m_rows.empty() ? 0 : m_rows.front().Width()); }

void CDeviceSelectView::UpdateScrollSizes(int width) {
    m_docWidth = width;
    m_docHeight = m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().height;
    const QSize page = viewport()->size();
    // A 640-pixel document in a 500-pixel viewport scrolls from 0 to 140. When it fits, the range
    // is 0 to 0, which also pulls an old scroll position back to 0.
    horizontalScrollBar()->setRange(0, std::max(0, m_docWidth - page.width()));
    horizontalScrollBar()->setPageStep(std::max(1, page.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_docHeight - page.height()));
    verticalScrollBar()->setPageStep(std::max(1, page.height()));
}

void CDeviceSelectView::OnColumnTracked(int column, int newWidth) {
    if (column < 0) return;
    int width = std::max(0, newWidth);
    // The dragged column counts with its new width and the others with the header's: of 250, 150
    // and 240, setting column 1 to 200 gives 200 + 250 + 240 = 690.
    if (m_header != nullptr) {
        for (int c = 0; c < m_header->count(); ++c) {
            if (c != column) width += m_header->sectionSize(c);
        }
    }
    // Heights and tops stay as they are, because texts break only at line feeds and so do not grow
    // taller in a narrower column.
    for (DeviceRow& row : m_rows) {
        if (static_cast<size_t>(column) < row.cells.size()) row.cells[static_cast<size_t>(column)].width = std::max(0, newWidth);
    }
    viewport()->update();
    UpdateScrollSizes(width);
    // scrollContentsBy reports only a scroll position that changed; this covers a resize that
    // leaves it where it was.
    emit horizontallyScrolled();
}

void CDeviceSelectView::ScrollRowIntoView(const DeviceRow& row) {
    // Scrolls no further than needed: a row from 200 to 242 in a 150-pixel viewport at position 0
    // moves it to 92, so the row's bottom meets the viewport's. A row already in sight moves
    // nothing.
    const int bandTop = ScrollY();
    const int bandBottom = bandTop + viewport()->height();
    if (row.top < bandTop) verticalScrollBar()->setValue(row.top);
    else if (row.top + row.height > bandBottom) verticalScrollBar()->setValue(row.top + row.height - viewport()->height());
}

void CDeviceSelectView::InvalidateRow(const DeviceRow& row) {
    // Row positions are in document coordinates, but update() takes viewport ones: a row at 84
    // with the view scrolled by 50 is repainted at 34.
    viewport()->update(QRect(0, row.top, row.Width(), row.height).translated(-ScrollX(), -ScrollY()));
}

void CDeviceSelectView::DrawCell(QPainter& painter, const DeviceRow& row, const DeviceTextCell& cell, int left) const {
    const QRect cellRect(left, row.top, cell.width, row.height);
    painter.fillRect(cellRect, FromColorRef(row.selected != 0 ? kSelectedFill : kFill));
    painter.setPen(Qt::black);
    QRect textRect = cellRect.adjusted(kTextLeft, 0, 0, 0);
    if (cell.icon != nullptr && !cell.icon->isNull()) {
        painter.drawPixmap(left + kIconLeft, row.top + (row.height - cell.icon->height()) / 2, *cell.icon);
        // The text moves right by the icon's width: a 32-pixel icon drawn at 2 ends at 34, and the
        // text starts at 36.
        textRect.setLeft(textRect.left() + cell.icon->width());
    }
    // A column dragged narrower than the icon and margin has no room left for text; its background
    // and icon are still drawn.
    if (textRect.width() <= 0) return;
    const QString text = Qs(cell.text);
    if (!text.contains('\n')) {
        DrawTextDt(painter, textRect, text, kSingleLine);
        return;
    }
    // DT_VCENTER works only for single lines, so several lines are centred by hand: 34 pixels of
    // text in a 42-pixel row start 4 down. The offset is not negative, because the row was
    // measured with the same font to hold its tallest text.
    const int height = painter.fontMetrics().boundingRect(QRect(), Qt::TextExpandTabs, text).height();
    textRect.setTop(textRect.top() + (row.height - height) / 2);
    DrawTextDt(painter, textRect, text, kMultiLine);
}

std::string CDeviceSelectView::CutTextAt(const QPoint& viewportPoint) const {
    const QPoint point = viewportPoint + QPoint(ScrollX(), ScrollY());
    const QFontMetrics metrics(m_font);
    for (const DeviceRow& row : m_rows) {
        // The lower bound is excluded, so a point on the line between two rows belongs to the
        // lower one; cells are split the same way, in favour of the right one.
        if (point.y() < row.top || point.y() >= row.top + row.height) continue;
        int left = 0;
        for (const DeviceTextCell& cell : row.cells) {
            if (point.x() >= left && point.x() < left + cell.width) {
                const int icon = cell.icon != nullptr && !cell.icon->isNull() ? cell.icon->width() : 0;
                const int needed = metrics.boundingRect(QRect(), Qt::TextExpandTabs, Qs(cell.text)).width();
                // The room is what DrawCell leaves for the text: a 150-pixel cell without an icon
                // has 146, so a text of 147 counts as cut and one of 146 does not.
                return needed > cell.width - kTextLeft - icon ? cell.text : std::string();
            }
            left += cell.width;
        }
    }
    return {};
}

bool CDeviceSelectView::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(e);
    // A note or a description cut by its column is read whole where the pointer rests.
    const auto* help = static_cast<QHelpEvent*>(e);
    const std::string text = CutTextAt(help->pos());
    // This also removes a tip still showing for a cut cell that the pointer has left.
    if (text.empty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), Qs(text), viewport());
    return true;
}

void CDeviceSelectView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), FromColorRef(kFill));
    painter.translate(-ScrollX(), -ScrollY());
    painter.setFont(m_font);
    // Set after the translate, so the rectangle is given in document coordinates and covers
    // exactly the visible part.
    painter.setClipRect(QRect(QPoint(ScrollX(), ScrollY()), viewport()->size()));
    for (const DeviceRow& row : m_rows) {
        // Rows are ordered by their tops, so the first one below the viewport ends the loop; those
        // above it are merely skipped.
        if (row.top > ScrollY() + viewport()->height()) break;
        if (row.top + row.height < ScrollY()) continue;
        int left = 0;
        for (const DeviceTextCell& cell : row.cells) {
            DrawCell(painter, row, cell, left);
            left += cell.width;
        }
    }
}

// One pass over the rows marks the one under the point and clears the old one, remembering both
// indexes. If no row was hit, the cleared flag is put back, so the selection can move but not
// vanish.
void CDeviceSelectView::SelectByPress(const QPoint& clientPoint) {
    const QPoint point = clientPoint + QPoint(ScrollX(), ScrollY());
    int hit = -1;
    int lost = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        DeviceRow& row = m_rows[i];
        const bool inside = point.x() >= 0 && point.x() < row.Width() && point.y() >= row.top && point.y() < row.top + row.height;
        if (inside) {
            // With at most one row selected, nothing has been cleared before this return, and a
            // press on the selected row sends no signal.
            if (row.selected != 0) return;
            row.selected = 1;
            hit = static_cast<int>(i);
        } else if (row.selected != 0) {
            row.selected = 0;
            lost = static_cast<int>(i);
        }
    }
    if (hit >= 0) {
        // Scrolling comes first, because InvalidateRow works out its rectangle from the current
        // scroll position.
        ScrollRowIntoView(m_rows[static_cast<size_t>(hit)]);
        InvalidateRow(m_rows[static_cast<size_t>(hit)]);
        // Both flags are final by now, so a handler that calls GetSelectedRow gets the new row.
        emit selectionChanged();
        if (lost >= 0) InvalidateRow(m_rows[static_cast<size_t>(lost)]);
        return;
    }
    // A press beside or below the rows never clears the selection.
    if (lost >= 0) {
        m_rows[static_cast<size_t>(lost)].selected = 1;
        InvalidateRow(m_rows[static_cast<size_t>(lost)]);
    }
}

void CDeviceSelectView::mousePressEvent(QMouseEvent* e) {
    QAbstractScrollArea::mousePressEvent(e);
    // The right button selects too, so that a context request on its release concerns the row that
    // was pressed.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) SelectByPress(e->position().toPoint());
    setFocus(Qt::MouseFocusReason);
}

void CDeviceSelectView::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractScrollArea::mouseReleaseEvent(e);
    // The pointer's place is not checked: after a press on empty space the old selection still
    // stands, and the request is for that row.
    if (e->button() == Qt::RightButton && GetSelectedRow() >= 0) emit contextRequested();
}

void CDeviceSelectView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && GetSelectedRow() >= 0) emit activated();
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void CDeviceSelectView::keyPressEvent(QKeyEvent* e) {
    // Up and Down move the selection through SelectRow, which sends no selectionChanged. At the
    // first or last row, or with nothing selected, they are swallowed, since the base class would
    // scroll the view with them.
    const int selected = GetSelectedRow();
    if (selected >= 0 && e->key() == Qt::Key_Up && selected > 0) {
        SelectRow(selected - 1);
    } else if (selected >= 0 && e->key() == Qt::Key_Down && selected + 1 < GetRowCount()) {
        SelectRow(selected + 1);
    } else if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down) {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void CDeviceSelectView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Only the viewport has changed, so the known document width is kept and just the ranges and
    // page steps are worked out again.
    UpdateScrollSizes(m_docWidth);
}

void CDeviceSelectView::scrollContentsBy(int dx, int) {
    // paintEvent places everything from the scroll values, so the whole viewport is redrawn
    // instead of shifting its pixels. Only sideways movement concerns the header.
    viewport()->update();
    if (dx != 0) emit horizontallyScrolled();
}
