// The device view's rows: drawn, hit-tested, selected and scrolled by the view itself (no list control below).
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <vector>

#include "views/devices/DeviceRow.h"

class QHeaderView;

class CDeviceSelectView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kControlId = 1301;
    static constexpr int kIconPadding = 10;

    explicit CDeviceSelectView(QWidget* parent = nullptr);

    // Bitmap resource ids in icon-kind order; each bitmap's top-left pixel is its transparent colour.
    void LoadRowIcons(const std::array<int, kDeviceIconKinds>& bitmapIds);
    // The header whose column widths the cells take.
    void SetHeader(QHeaderView* header) { m_header = header; }

    void AddDeviceRow(const DeviceRowInfo& info);
    void RemoveRow(int index);
    void RemoveAllRows();
    int GetSelectedRow() const;
    void* GetRowData(int index) const;
    // Selects without telling the page.
    void SelectRow(int index);
    void ClearSelection();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const DeviceRow& Row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    int DocumentWidth() const { return m_docWidth; }
    int DocumentHeight() const { return m_docHeight; }
    int ScrollX() const;
    int ScrollY() const;
    const QFont& RowFont() const { return m_font; }

    // A column's drag ended: that column of every row takes the new width.
    void OnColumnTracked(int column, int newWidth);

    // The whole text of the cell under a viewport point when its column is too narrow for it (what the tooltip
    // shows); empty when it fits or no cell is there.
    std::string CutTextAt(const QPoint& viewportPoint) const;

signals:
    void horizontallyScrolled();  // the control keeps the header over the cells
    void selectionChanged();      // a press selected a row that was not selected
    void activated();             // a double click with a row selected
    void contextRequested();      // the right button released with a row selected

protected:
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int HeaderWidth(int column) const;
    int MeasureRowHeight(const DeviceRow& row) const;
    void RecalcTops();
    void UpdateScrollSizes(int width);
    void UpdateScrollSizes();
    void ScrollRowIntoView(const DeviceRow& row);
    void InvalidateRow(const DeviceRow& row);
    void DrawCell(QPainter& painter, const DeviceRow& row, const DeviceTextCell& cell, int left) const;
    void SelectByPress(const QPoint& clientPoint);

    std::array<QPixmap, kDeviceIconKinds> m_icons;
    QPointer<QHeaderView> m_header;
    QFont m_font;
    std::vector<DeviceRow> m_rows;
    int m_docWidth = 0;
    int m_docHeight = 0;
};
