// The report view of the file list: boxes tick one file, a header click sorts, right and double clicks go to the
// pane as commands.
#pragma once

#include <QTableView>

class CFileListCtrl;
class FileItemDelegate;

class CListCtrlPlus : public QTableView {
    Q_OBJECT
public:
    explicit CListCtrlPlus(CFileListCtrl* owner);

    QRect CheckRect(const QModelIndex& index) const;
    // The direction the next sort of the column takes: false ascending, true descending.
    bool NextDirection(int column) const;
    int ArrowColumn() const { return m_arrowColumn; }
    // Sorts the shared node vector by the column, flipping its direction flag, and moves the header arrow there.
    void SortByColumn(int column);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void ToggleAt(QMouseEvent* e);

    CFileListCtrl* m_owner;
    FileItemDelegate* m_delegate;
    bool m_descending[10] = {};
    int m_arrowColumn = -1;  // per list: a sort of another list leaves this header alone
};
