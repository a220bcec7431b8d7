// Icon-mode layout, the check-box square of each item, and the visible-range hints.
#include "views/browser/CBreviaryImageListCtrl.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "views/browser/BreviaryItemDelegate.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/FileListModel.h"
#include "views/browser/ThumbnailRules.h"

namespace {

// Lays the file rows out as a fixed grid of cells and tells the owning list which rows are in
// view, so that their pictures can be loaded. Scrolling, resizing and showing lead to
// SendCacheHint, which works out the range from the grid size and emits it. Clicks on a check box
// go to the owner, which holds the nodes and changes the tick; this view then repaints the item.
constexpr int kGridWidth = 104;
constexpr int kGridHeight = 118;

}  // namespace

CBreviaryImageListCtrl::CBreviaryImageListCtrl(CFileListCtrl* owner, const CThumbnailLoader* loader)
    : QListView(owner), m_owner(owner), m_delegate(new BreviaryItemDelegate(owner, loader, this)) {
    // The view does not take ownership through this call; the delegate is freed because the view
    // is its parent.
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // One size for all items spares measuring each row, and VisibleRange counts on equal cells.
    setUniformItemSizes(true);
    setGridSize(QSize(kGridWidth, kGridHeight));
    setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModelColumn(0);
}

QRect CBreviaryImageListCtrl::IconRect(const QModelIndex& index) const { return ThumbnailIconRect(visualRect(index)); }

bool CBreviaryImageListCtrl::SelectInThumbnailView(const CFileNode* node) {
    const int row = m_owner->Model().RowOf(node);
    if (row < 0) return false;
    const QModelIndex at = model()->index(row, 0);
    setCurrentIndex(at);
    scrollTo(at);
    return true;
}

int CBreviaryImageListCtrl::SelectedIndex() const {
    // There is no selection model until a model is set.
    const QModelIndexList rows = selectionModel() != nullptr ? selectionModel()->selectedIndexes() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// The two outputs are written only when the result is true.
bool CBreviaryImageListCtrl::VisibleRange(int* first, int* last) const {
    const int count = model() != nullptr ? model()->rowCount() : 0;
    if (count == 0 || viewport()->width() <= 0 || viewport()->height() <= 0) return false;
    // Uniform cells: the first cell under the top-left corner, then as many cells as the viewport holds.
    const int columns = std::max(1, viewport()->width() / kGridWidth);
    // Two extra rows cover cells cut at the top and bottom. A viewport of 520 x 400 holds 5
    // columns and 3 + 2 rows, 25 items: from row 10 the range runs to 34.
    const int rows = viewport()->height() / kGridHeight + 2;
    // Looks in the middle of the first column. The top edge can fall between two items, so a
    // second try is made half a cell lower.
    QModelIndex top = indexAt(QPoint(kGridWidth / 2, 1));
    if (!top.isValid()) top = indexAt(QPoint(kGridWidth / 2, kGridHeight / 2));
    // Last resort, from the scroll position: at 236 with 5 columns, 236 / 118 = 2 full lines, so
    // row 10. Dividing first keeps the result at the start of a line.
    const int from = top.isValid() ? top.row() : std::min(count - 1, verticalScrollBar()->value() / kGridHeight * columns);
    *first = from;
    *last = std::min(count - 1, from + columns * rows - 1);
    return true;
}

void CBreviaryImageListCtrl::SendCacheHint() {
    int first = 0;
    int last = 0;
    if (isVisible() && VisibleRange(&first, &last)) emit cacheHint(first, last);
}

void CBreviaryImageListCtrl::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    // Put off until control is back in the event loop, so that the range is taken from the new
    // layout. With this as context the call is dropped if the view is gone by then.
    QTimer::singleShot(0, this, &CBreviaryImageListCtrl::SendCacheHint);
}

void CBreviaryImageListCtrl::showEvent(QShowEvent* e) {
    QListView::showEvent(e);
    QTimer::singleShot(0, this, &CBreviaryImageListCtrl::SendCacheHint);
}

void CBreviaryImageListCtrl::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // The base class has already moved the contents, so the hint can go out at once.
    SendCacheHint();
}

void CBreviaryImageListCtrl::ToggleAt(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    // Only a click inside the box's hit area ticks; elsewhere on the item it just selects.
    if (!index.isValid() || !ThumbnailCheckHitRect(IconRect(index)).contains(at)) return;
    m_owner->ToggleFileCheck(m_owner->GetNodeAt(index.row()));
    update(index);
}

void CBreviaryImageListCtrl::mousePressEvent(QMouseEvent* e) {
    ToggleAt(e);
    QListView::mousePressEvent(e);
}

void CBreviaryImageListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press of a quick pair as a double click, not as a press. Without this
    // call two fast clicks on a box would toggle it once.
    ToggleAt(e);
    QListView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && SelectedIndex() >= 0) m_owner->OnCommand(CFileListCtrl::kPreviewCommand);
}

void CBreviaryImageListCtrl::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex at = indexAt(e->pos());
    // The menu acts on the selected item, so the one under the pointer is selected first. On empty
    // space the old selection stays, and without one no menu opens.
    if (at.isValid()) setCurrentIndex(at);
    if (SelectedIndex() >= 0) m_owner->ShowContextMenu(e->globalPos());
}
