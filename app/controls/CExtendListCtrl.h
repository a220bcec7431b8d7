// The program's own grid: a column header over owner-painted rows of 20 pixels, pixel scrolling both ways, one
// selected row and check boxes that report their toggles.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/CExtendHeaderCtrl.h"
#include "app/controls/GridRow.h"

// Scroll-bar codes, with the platform's values.
enum ScrollCode { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBTRACK = 5, SB_ENDSCROLL = 8 };

class CExtendListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kLineStep = 10;

    explicit CExtendListCtrl(QWidget* parent = nullptr);
    ~CExtendListCtrl() override;

    // Alignment 0 left, 1 right, 2 centre.
    void InsertColumn(const std::string& text, int width, int alignment);
    int InsertRow();
    // 0 when the row index is out of range or the row already has a cell for every column.
    int AddCell(int rowIndex, const GridCell& cell);
    void DeleteAllRows();
    int GetSelectedRow() const;
    GridRow* GetRow(int index) const;
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    void SelectRow(GridRow* row);
    void EnsureRowVisible(const GridRow& row);

    // Receives WM_SELECTION_CHANGED after a right click selected a row.
    void SetNotifyWindow(QObject* window) { m_notify = window; }
    CExtendHeaderCtrl& Header() { return *m_header; }

    int HorizontalOffset() const { return m_hOffset; }
    int VerticalOffset() const { return m_vOffset; }
    int HorizontalPage() const { return m_hPage; }
    int VerticalPage() const { return m_vPage; }
    int TotalWidth() const { return m_totalWidth; }
    int TotalHeight() const { return m_totalHeight; }
    int HeaderHeight() const;

    // The scroll-bar messages; the Qt scroll bars end up here too.
    void OnHScroll(int code, int trackPos = 0);
    void OnVScroll(int code, int trackPos = 0);
    void RecalcScrollBars();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnSize(int width, int height);
    void LayoutHeader();
    void RecalcTotals();
    void SetBars();
    void ScrollHorizontally(int delta);
    void ScrollVertically(int delta);
    void InvalidateRow(const GridRow& row);
    GridRow* HitTest(const QPoint& clientPoint, bool notify);
    void ApplyColumnWidth(int column, int width);

    CExtendHeaderCtrl* m_header = nullptr;
    std::vector<std::unique_ptr<GridRow>> m_rows;
    std::vector<int> m_alignments;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    int m_hOffset = 0;
    int m_vOffset = 0;
    int m_hPage = 0;
    int m_vPage = 0;
    QPointer<QObject> m_notify;
    bool m_syncingBars = false;
    bool m_headerPressed = false;
    bool m_insertingColumn = false;
    std::vector<std::pair<int, int>> m_pendingWidths;  // column drags in progress: applied on release
};
