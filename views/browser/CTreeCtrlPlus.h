// The folder tree: a click or a double click on a box and the space bar (on release) tick a folder's subtree.
#pragma once

#include <QTreeView>

class CFileTreeCtrl;
class FileItemDelegate;

class CTreeCtrlPlus : public QTreeView {
    Q_OBJECT
public:
    explicit CTreeCtrlPlus(CFileTreeCtrl* owner);

    // The check box of an index in viewport pixels.
    QRect CheckRect(const QModelIndex& index) const;
    // Selects the folder's item, expanding the folders above it and scrolling it to the top; false when the tree
    // does not show it.
    bool LocateNodeInTree(const class CFileNode* node, QModelIndex* found = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool PressOnBox(QMouseEvent* e);

    CFileTreeCtrl* m_owner;
    FileItemDelegate* m_delegate;
};
