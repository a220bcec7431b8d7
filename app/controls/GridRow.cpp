// Grid row drawing: check box 14 px then 18 px on, icon 20 px then 24 px on, text with an ellipsis, and the stops
// that leave items out of a narrow cell.
#include "GridRow.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

namespace {

// Paints a row's cells left to right and records where each check box landed so a later click can
// be matched. Draw gives each cell its rectangle, and DrawCell sets or clears the checkRect of
// every item slot. HitTestCheckBoxes relies on those rectangles alone, so it reflects the last
// painting and finds nothing before the first.
constexpr int kCheckSize = 14;
constexpr int kCheckAdvance = 18;
constexpr int kIconSize = 20;
constexpr int kIconAdvance = 24;
constexpr ColorRef kSelectedFill = RGB(193, 219, 255);

}  // namespace

void GridCellItem::SetText(const std::string& utf8) {
    // One byte is kept for the terminator, so n is at most 263. If utf8[263] is the second byte of
    // a character, n drops to 262 and its lead byte goes too.
    size_t n = std::min(utf8.size(), kGridItemTextSize - 1);
    // Back off continuation bytes so the cut falls between characters.
    if (n < utf8.size()) {
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0u) == 0x80u) --n;
    }
    std::memcpy(text, utf8.data(), n);
    text[n] = '\0';
}

int GridRow::Width() const {
    int w = 0;
    for (const GridCell& c : cells) w += c.width;
    return w;
}

int GridRow::IsFirstCellChecked() const {
    if (cells.empty()) return 0;
    // Reads the flag of the first item whether or not that item has a check box.
    return cells[0].items[0].checked;
}

void GridRow::Draw(QPainter& painter, const QWidget* widget) {
    int x = 0;
    for (GridCell& cell : cells) {
        DrawCell(painter, cell, QRect(x, top, cell.width, height), widget);
        x += cell.width;
    }
}

void GridRow::DrawCell(QPainter& painter, GridCell& cell, const QRect& rect, const QWidget* widget) {
    const int right = rect.x() + rect.width();
    const int bottom = top + height;
    painter.fillRect(rect, FromColorRef(selected ? kSelectedFill : RGB(255, 255, 255)));
    painter.setPen(selected ? QColor(Qt::black) : FromColorRef(cell.textColor));
    int x = rect.x();
    const int count = std::clamp(cell.itemCount, 0, kGridItemsPerCell);
    int i = 0;
    for (; i < count; ++i) {
        GridCellItem& item = cell.items[i];
        if (item.hasCheckBox) {
            const int g = (height - kCheckSize) / 2;
            // Both corners are inclusive. At height 20, g is 3 and the box covers rows 3 to 16,
            // which is 14 pixels.
            const QRect box(QPoint(x + 2, top + g), QPoint(x + 2 + kCheckSize - 1, bottom - g - 1));
            DrawCheckBox(painter, box, item.checked != 0, true, widget);
            // Clipped to the cell, so a click in the next cell cannot toggle this box.
            item.checkRect = QRect(box.topLeft(), QPoint(std::min(box.right(), right - 1), box.bottom()));
            x += kCheckAdvance;
        } else {
            item.checkRect = QRect();
        }
        // Counting the current item before leaving keeps its checkRect out of the clearing loop
        // below.
        if (x + 2 >= right) { ++i; break; }
        if (!item.icon.isNull()) {
            const QRect iconRect(x + 2, top + (height - kIconSize) / 2, kIconSize, kIconSize + (height - kIconSize) % 2);
            item.icon.paint(&painter, iconRect);
            x += kIconAdvance;
        }
        if (x + 4 >= right) { ++i; break; }
        if (item.text[0] != '\0') {
            const QString text = QString::fromUtf8(item.text);
            DrawTextDt(painter, QRect(QPoint(x + 2, top), QPoint(right - 4 - 1, bottom - 1)), text, cell.textFormat);
            // Advances by the full text width even when less was drawn, so an overlong text ends
            // the cell here.
            x += painter.fontMetrics().horizontalAdvance(text) + 2;
        }
        x += 4;
        if (x + 2 >= right) { ++i; break; }
    }
    // Items left out cannot be toggled through a rectangle they were never drawn in.
    for (; i < kGridItemsPerCell; ++i) cell.items[i].checkRect = QRect();
}

bool GridRow::HitTestCheckBoxes(const QPoint& point) {
    for (size_t c = 0; c < cells.size(); ++c) {
        GridCell& cell = cells[c];
        const int count = std::clamp(cell.itemCount, 0, kGridItemsPerCell);
        for (int i = 0; i < count; ++i) {
            GridCellItem& item = cell.items[i];
            if (!item.hasCheckBox || !item.checkRect.isValid() || !item.checkRect.contains(point)) continue;
            item.checked = item.checked ? 0 : 1;
            // The notify gets the new state with the row, cell and item indexes. Returning at once
            // limits a click to one toggle; repainting is left to the caller or the notify.
            if (item.notify != nullptr) item.notify->OnCheckBoxChanged(item.checked, index, static_cast<int>(c), i);
            return true;
        }
    }
    return false;
}
