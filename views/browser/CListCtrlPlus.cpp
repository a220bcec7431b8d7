// Report view mouse handling and the per-column sort directions.
#include "views/browser/CListCtrlPlus.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "app/UiHelpers.h"
#include "platform/ui/Resources.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/FileItemDelegate.h"
#include "views/browser/FileListModel.h"
#include "views/filters/FileListSort.h"

namespace {
// Turns mouse input on the report list into calls on the owning pane and draws the sort arrow in
// the header. A press first goes through ToggleAt, which ticks a file when it lands on its box,
// and then to the normal row selection. A header click ends in SortByColumn, which has the owner
// reorder its nodes and then moves the arrow. The list itself keeps a direction flag per column;
// the nodes and their check states are reached through the owner.
constexpr int kArrowBitmap = 420;
constexpr int kArrowSize = 12;
constexpr int kArrowRightMargin = 4;
}  // namespace

SortArrowHeader::SortArrowHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_arrows(velta::ui::LoadBitmapRes(kArrowBitmap).toImage()) {}

void SortArrowHeader::SetArrow(int column, int image) {
    // Column and image are cleared together: SetArrow(3, kNoArrow) stores -1 and kNoArrow, and so
    // does SetArrow(-1, kUpArrow).
    m_column = image == kNoArrow ? -1 : column;
    m_image = m_column < 0 ? kNoArrow : image;
    viewport()->update();
}

void SortArrowHeader::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    if (m_column < 0 || m_column >= count() || m_image == kNoArrow || m_arrows.isNull() || isSectionHidden(m_column)) return;
    const int right = sectionViewportPosition(m_column) + sectionSize(m_column);
    // Image 2 is cut from x = 24. For a section ending at 180 it is drawn at 180 - 12 - 4 = 164.
    const QImage cell = m_arrows.copy(m_image * kArrowSize, 0, kArrowSize, kArrowSize);
    QPainter painter(viewport());
    DrawMaskedBitmap(painter, cell, right - kArrowSize - kArrowRightMargin, (viewport()->height() - kArrowSize) / 2);
}

CListCtrlPlus::CListCtrlPlus(CFileListCtrl* owner)
    : QTableView(owner), m_owner(owner), m_delegate(new FileItemDelegate(this)), m_header(new SortArrowHeader(this)) {
    // Comes before the header settings below, which would otherwise go to the default header that
    // this call replaces.
    setHorizontalHeader(m_header);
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
    // The flag holds the direction of the coming sort: the first click on a column sorts
    // ascending, the second descending. Sorting another column or clearing the arrow leaves it as
    // it is.
    const bool descending = m_descending[column];
    m_descending[column] = !descending;
    m_owner->SortShownNodes(column, descending);
    m_header->SetArrow(column, descending ? SortArrowHeader::kDownArrow : SortArrowHeader::kUpArrow);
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
    // Qt sends a double-click event in place of the second press, so without this call a quick
    // second click on a box would not count.
    ToggleAt(e);
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && m_owner->GetSelectedIndex() >= 0) m_owner->OnCommand(CFileListCtrl::kPreviewCommand);
}

void CListCtrlPlus::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex at = indexAt(e->pos());
    // The menu works on the selected row, so the row under the pointer is selected first.
    if (at.isValid()) selectRow(at.row());
    if (m_owner->GetSelectedIndex() >= 0) m_owner->ShowContextMenu(e->globalPos());
}
