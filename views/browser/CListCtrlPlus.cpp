// Report view mouse handling and the per-column sort directions.
#include "views/browser/CListCtrlPlus.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include "views/browser/CFileListCtrl.h"
#include "views/browser/FileItemDelegate.h"
#include "views/browser/FileListModel.h"
#include "views/filters/FileListSort.h"

CListCtrlPlus::CListCtrlPlus(CFileListCtrl* owner)
    : QTableView(owner), m_owner(owner), m_delegate(new FileItemDelegate(this)) {
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

QRect CListCtrlPlus::CheckRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return m_delegate->CheckIndicatorRect(option, index);
}

bool CListCtrlPlus::NextDirection(int column) const {
    return column >= 0 && column < static_cast<int>(std::size(m_descending)) && m_descending[column];
}

void CListCtrlPlus::SortByColumn(int column) {
    if (column < 0 || column >= kFileListColumnCount) return;
    const bool descending = m_descending[column];
    m_descending[column] = !descending;
    m_owner->SortShownNodes(column, descending);
    m_arrowColumn = column;
    horizontalHeader()->setSortIndicatorShown(true);
    // Qt's arrow points the way the values grow: up after an ascending sort.
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    viewport()->update();
}

void CListCtrlPlus::ToggleAt(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid() || at.column() != kColumnName || !CheckRect(at).contains(e->position().toPoint())) return;
    m_owner->ToggleFileCheck(m_owner->GetNodeAt(at.row()));
    update(at);
}

void CListCtrlPlus::mousePressEvent(QMouseEvent* e) {
    ToggleAt(e);
    QTableView::mousePressEvent(e);
}

void CListCtrlPlus::mouseDoubleClickEvent(QMouseEvent* e) {
    ToggleAt(e);
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && m_owner->GetSelectedIndex() >= 0) m_owner->OnCommand(CFileListCtrl::kPreviewCommand);
}

void CListCtrlPlus::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex at = indexAt(e->pos());
    if (at.isValid()) selectRow(at.row());
    if (m_owner->GetSelectedIndex() >= 0) m_owner->ShowContextMenu(e->globalPos());
}
