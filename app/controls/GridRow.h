// One row of the grid: cells of up to four items (check box, icon, text), drawn left to right and hit-tested on
// the check rectangles the last painting left.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "app/controls/ICheckBoxNotify.h"
#include "platform/ui/WinTypes.h"

class QPainter;
class QWidget;

inline constexpr int kGridRowHeight = 20;
inline constexpr int kGridItemsPerCell = 4;
inline constexpr size_t kGridItemTextSize = 264;

struct GridCellItem {
    int hasCheckBox = 0;
    int checked = 0;
    QIcon icon;  // null: none
    char text[kGridItemTextSize] = {};
    ICheckBoxNotify* notify = nullptr;  // not owned
    QRect checkRect;                    // content coordinates; where painting last put the check box

    // Copies at most 263 bytes, never cutting a UTF-8 character in half.
    void SetText(const std::string& utf8);
};

struct GridCell {
    int itemCount = 0;  // 0 to 4
    GridCellItem items[kGridItemsPerCell];
    velta::ui::ColorRef textColor = 0;
    int width = 0;
    uint32_t textFormat = 0;  // DrawText flags
};

class GridRow {
public:
    int top = 0;
    int height = kGridRowHeight;
    int index = 0;
    int selected = 0;
    std::vector<GridCell> cells;

    GridRow() { cells.reserve(7); }
    int Width() const;
    QRect Rect() const { return QRect(0, top, Width(), height); }
    int IsFirstCellChecked() const;
    // Paints every cell; check rectangles of items that did not fit are cleared.
    void Draw(QPainter& painter, const QWidget* widget);
    // Toggles the first check box under the point (content coordinates) and tells its notify; true when one was hit.
    bool HitTestCheckBoxes(const QPoint& point);

private:
    void DrawCell(QPainter& painter, GridCell& cell, const QRect& rect, const QWidget* widget);
};
