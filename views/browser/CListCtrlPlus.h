// The report view of the file list: boxes tick one file, a header click sorts, right and double clicks go to the
// pane as commands.
#pragma once

#include <QHeaderView>
#include <QImage>
#include <QTableView>

class CFileListCtrl;
class FileItemDelegate;

// The report list's header: the sort arrow is our own picture, so it points the same way in every style.
class SortArrowHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kNoArrow = 0;
    static constexpr int kUpArrow = 1;
    static constexpr int kDownArrow = 2;

    explicit SortArrowHeader(QWidget* parent);

    // Image kUpArrow or kDownArrow on the column; column -1 or kNoArrow takes the arrow away.
    void SetArrow(int column, int image);
    int ArrowColumn() const { return m_column; }
    int ArrowImage() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_arrows;  // 12-pixel cells on magenta: none, up, down
    int m_column = -1;
    int m_image = kNoArrow;
};

class CListCtrlPlus : public QTableView {
    Q_OBJECT
public:
    explicit CListCtrlPlus(CFileListCtrl* owner);

    QRect CheckRect(const QModelIndex& index) const;
    // The direction the next sort of the column takes: false ascending, true descending.
    bool NextDirection(int column) const;
    int ArrowColumn() const { return m_header->ArrowColumn(); }
    int ArrowImage() const { return m_header->ArrowImage(); }
    // Sorts the shared node vector by the column, flipping its direction flag, and moves the header arrow there.
    void SortByColumn(int column);
    // The list was refilled in its folder's order: no column is sorted.
    void ClearSortArrow() { m_header->SetArrow(-1, SortArrowHeader::kNoArrow); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void ToggleAt(QMouseEvent* e);

    CFileListCtrl* m_owner;
    FileItemDelegate* m_delegate;
    SortArrowHeader* m_header;  // per list: a sort of another list leaves this header alone
    bool m_descending[10] = {};
};
