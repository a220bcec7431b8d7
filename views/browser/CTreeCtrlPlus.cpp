// Mouse and keys of the folder tree; check boxes go to the pane, everything else to the view.
#include "views/browser/CTreeCtrlPlus.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "views/browser/CFileTreeCtrl.h"
#include "views/browser/FileItemDelegate.h"
#include "views/browser/FileTreeModel.h"

CTreeCtrlPlus::CTreeCtrlPlus(CFileTreeCtrl* owner)
    : QTreeView(owner), m_owner(owner), m_delegate(new FileItemDelegate(this)) {
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setRootIsDecorated(true);
    // Long names are cut at the pane's edge rather than scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Stretch);
}

void CTreeCtrlPlus::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex at = indexAt(e->pos());
    if (at.isValid()) setCurrentIndex(at);
    if (currentIndex().isValid()) m_owner->ShowContextMenu(e->globalPos());
}

QRect CTreeCtrlPlus::CheckRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return m_delegate->CheckIndicatorRect(option, index);
}

bool CTreeCtrlPlus::PressOnBox(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return false;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid() || !CheckRect(at).contains(e->position().toPoint())) return false;
    m_owner->ToggleItemCheck(at);
    e->accept();
    return true;
}

void CTreeCtrlPlus::mousePressEvent(QMouseEvent* e) {
    if (PressOnBox(e)) return;
    if (e->button() == Qt::RightButton) {
        // A right press on a label selects it; the menu follows on the context-menu event.
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid()) setCurrentIndex(at);
    }
    QTreeView::mousePressEvent(e);
}

void CTreeCtrlPlus::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on a box ticks like a click and neither expands nor collapses.
    if (PressOnBox(e)) return;
    QTreeView::mouseDoubleClickEvent(e);
}

void CTreeCtrlPlus::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        e->accept();  // the tick comes on release, once however long the key is held
        return;
    }
    QTreeView::keyPressEvent(e);
}

void CTreeCtrlPlus::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        e->accept();
        if (!e->isAutoRepeat() && currentIndex().isValid()) m_owner->ToggleItemCheck(currentIndex());
        return;
    }
    QTreeView::keyReleaseEvent(e);
}

bool CTreeCtrlPlus::LocateNodeInTree(const CFileNode* node, QModelIndex* found) {
    auto* tree = qobject_cast<FileTreeModel*>(model());
    if (tree == nullptr) return false;
    const QModelIndex at = tree->LocateNode(node);
    if (!at.isValid()) return false;
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) expand(up);
    if (at.row() == 0 && !at.parent().isValid()) expand(at);
    scrollTo(at, QAbstractItemView::PositionAtTop);
    setCurrentIndex(at);
    if (found != nullptr) *found = at;
    return true;
}
