// Grid behaviour: rows laid out under the header, painting that stops below the visible band, clicks that toggle
// check boxes and select, arrow keys, pixel scrolling, and column drags applied to the cells when they end.
#include "CExtendListCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SysColor.h"

using namespace velta::ui;

namespace {

// Shows rows of cells below a header widget. Rows live in content coordinates, where the first one
// starts at the header's height, and m_hOffset and m_vOffset say how far the viewport has moved
// over them. Columns come first, since AddCell accepts a cell only where a header section exists.
// InsertRow and AddCell update neither totals nor scroll bars; OnSize and RecalcScrollBars do.
// Bar, wheel and code-driven scrolling meet in OnHScroll and OnVScroll, while clicks and arrow
// keys end in SelectRow, which leaves a single row selected.
uint32_t TextFormatFor(int alignment) {
    uint32_t align = DT_LEFT;
    if (alignment == 1) align = DT_RIGHT;
    else if (alignment == 2) align = DT_CENTER;
    return align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS;
}

}  // namespace

CExtendListCtrl::CExtendListCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
    // Capacity only; neither number limits how many rows or columns can be added.
    m_rows.reserve(2000);
    m_alignments.reserve(7);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFont(MakeFont("MS Sans Serif", 14));
    m_header = new CExtendHeaderCtrl(viewport());
    SetDlgCtrlID(m_header, CExtendHeaderCtrl::kControlId);
    m_header->setGeometry(0, 0, 20, CExtendHeaderCtrl::kHeight);
    // Mouse events of a header view arrive at its viewport, so the filter has to sit there.
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // InsertColumn and ApplyColumnWidth resize sections themselves; the flag keeps those
        // changes from coming back in here.
        if (m_insertingColumn) return;
        if (!m_headerPressed) {
            ApplyColumnWidth(column, width);
            return;
        }
        // Only the latest width of each column is kept during a drag: column 2 passing 80, 90 and
        // 95 leaves the one entry (2, 95).
        auto it = std::find_if(m_pendingWidths.begin(), m_pendingWidths.end(), [column](const auto& p) { return p.first == column; });
        if (it != m_pendingWidths.end()) it->second = width;
        else m_pendingWidths.emplace_back(column, width);
    });
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
}

CExtendListCtrl::~CExtendListCtrl() = default;

int CExtendListCtrl::HeaderHeight() const { return m_header != nullptr ? m_header->height() : CExtendHeaderCtrl::kHeight; }

void CExtendListCtrl::InsertColumn(const std::string& text, int width, int alignment) {
    m_insertingColumn = true;
    m_header->InsertItem(text, width, alignment);
    m_insertingColumn = false;
    // Stays in step with the header's sections, because AddCell looks up the alignment by section
    // index.
    m_alignments.push_back(alignment);
}

int CExtendListCtrl::InsertRow() {
    auto row = std::make_unique<GridRow>();
    row->index = static_cast<int>(m_rows.size());
    // Sums the heights the earlier rows have at this moment: a 20-pixel header and two rows of 18
    // put the new row at 56.
    int top = HeaderHeight();
    for (const auto& r : m_rows) top += r->height;
    row->top = top;
    m_rows.push_back(std::move(row));
    return m_rows.back()->index;
}

int CExtendListCtrl::AddCell(int rowIndex, const GridCell& cell) {
    GridRow* row = GetRow(rowIndex);
    if (row == nullptr) return 0;
    const size_t column = row->cells.size();
    // A row takes at most one cell per header column; a further cell is dropped and 0 returned.
    if (column >= static_cast<size_t>(m_header->GetItemCount())) return 0;
    GridCell copy = cell;
    copy.itemCount = std::clamp(copy.itemCount, 0, kGridItemsPerCell);
    // Width and text format come from the column, so whatever the caller set in those two fields
    // is overwritten.
    copy.width = m_header->sectionSize(static_cast<int>(column));
    copy.textFormat = TextFormatFor(column < m_alignments.size() ? m_alignments[column] : 0);
    row->cells.push_back(copy);
    return 1;
}

void CExtendListCtrl::DeleteAllRows() {
    // Destroys the rows, so pointers obtained from GetRow or HitTest end here.
    m_rows.clear();
    viewport()->update();
}

int CExtendListCtrl::GetSelectedRow() const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->selected) return static_cast<int>(i);
    }
    return -1;
}

// The row stays owned by m_rows. The pointer survives later InsertRow calls, since the vector
// moves only the owning pointers and not the rows.
GridRow* CExtendListCtrl::GetRow(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
    return m_rows[static_cast<size_t>(index)].get();
}

void CExtendListCtrl::InvalidateRow(const GridRow& row) {
    const int h = HeaderHeight();
    // The repaint runs from the header down to the row's foot, not just over the row. With header
    // 20, top 100, height 20 and offset 40 the edge is 80, so 60 pixels are repainted; a row
    // scrolled out above needs none.
    const int edge = row.top - m_vOffset + row.height;
    if (edge > h) viewport()->update(QRect(0, h, viewport()->width(), edge - h));
}

void CExtendListCtrl::SelectRow(GridRow* row) {
    // Null keeps the present selection, which is how the arrow keys stop at the first and last
    // row.
    if (row == nullptr) return;
    for (const auto& r : m_rows) {
        if (r->selected && r.get() != row) {
            r->selected = 0;
            InvalidateRow(*r);
        }
    }
    row->selected = 1;
    InvalidateRow(*row);
    EnsureRowVisible(*row);
    setFocus(Qt::OtherFocusReason);
}

void CExtendListCtrl::EnsureRowVisible(const GridRow& row) {
    const int h = HeaderHeight();
    const int clientHeight = viewport()->height();
    if (row.top >= m_vOffset + h && row.top + row.height < m_vOffset + clientHeight) return;
    int amount = 0;
    // Scrolls just far enough: with header 20, client height 200 and offset 0, a row at 190 of
    // height 20 ends at 210 and moves the view by 10.
    if (row.top < m_vOffset + h) amount = row.top - h - m_vOffset;
    else if (row.top + row.height >= m_vOffset + clientHeight) amount = row.top + row.height - clientHeight - m_vOffset;
    // A row whose foot lies exactly on the lower edge fails the test above, yet needs no movement.
    if (amount == 0) return;
    m_vOffset += amount;
    SetBars();
    ScrollVertically(amount);
}

void CExtendListCtrl::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), FromColorRef(GetSysColor(COLOR_WINDOW)));
    // From here on rows draw in content coordinates, the same ones HitTest uses.
    p.translate(-m_hOffset, -m_vOffset);
    p.setFont(viewport()->font());
    for (const auto& row : m_rows) {
        if (row->top + row->height >= m_vOffset) row->Draw(p, this);
        // Rows are stored in ascending order of top, so the loop can end at the first one past the
        // page. A page of 0 means that the rows fit, and the loop runs through.
        if (m_vPage > 0 && row->top > m_vOffset + m_vPage) break;
    }
}

GridRow* CExtendListCtrl::HitTest(const QPoint& clientPoint, bool notify) {
    const QPoint content = clientPoint + QPoint(m_hOffset, m_vOffset);
    for (const auto& row : m_rows) {
        if (!row->Rect().contains(content)) continue;
        // Check boxes get the click before the selection changes, and the row is selected whether
        // or not one was hit.
        row->HitTestCheckBoxes(content);
        SelectRow(row.get());
        // Sent after SelectRow, so a receiver that asks for the selected row gets the new one.
        // Only the right button's release requests it.
        if (notify && m_notify) SendMsg(m_notify, WM_SELECTION_CHANGED);
        return row.get();
    }
    return nullptr;
}

void CExtendListCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) HitTest(e->position().toPoint(), false);
    e->accept();
}

void CExtendListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends a double click in place of the second press, so without this the second of two
    // quick clicks would not toggle a check box.
    if (e->button() == Qt::LeftButton) HitTest(e->position().toPoint(), false);
    e->accept();
}

void CExtendListCtrl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) HitTest(e->position().toPoint(), true);
    e->accept();
}

void CExtendListCtrl::keyPressEvent(QKeyEvent* e) {
    const int selected = GetSelectedRow();
    if (selected >= 0 && e->key() == Qt::Key_Up) {
        SelectRow(GetRow(selected - 1));
        e->accept();
        return;
    }
    if (selected >= 0 && e->key() == Qt::Key_Down) {
        SelectRow(GetRow(selected + 1));
        e->accept();
        return;
    }
    // The scroll area's own arrow and page keys would move the content behind the grid's back.
    e->ignore();
}

void CExtendListCtrl::wheelEvent(QWheelEvent* e) {
    if (m_vPage > 0) OnVScroll(e->angleDelta().y() <= 0 ? SB_LINEDOWN : SB_LINEUP);
    e->accept();
}

bool CExtendListCtrl::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Resize) {
        const bool handled = QAbstractScrollArea::viewportEvent(e);
        // The viewport also changes size when a scroll bar appears or goes, so this runs then too.
        OnSize(viewport()->width(), viewport()->height());
        return handled;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void CExtendListCtrl::OnSize(int width, int height) {
    RecalcTotals();
    // A resize takes the view back to the top left, whereas RecalcScrollBars keeps its position.
    m_hOffset = 0;
    m_vOffset = 0;
    LayoutHeader();
    // A page of 0 marks a direction in which everything fits. Width 300 against a total of 450
    // gives page 300 and, in SetBars, a range of 0 to 150.
    m_hPage = width < m_totalWidth ? width : 0;
    m_vPage = height < m_totalHeight ? height : 0;
    SetBars();
    viewport()->update();
}

void CExtendListCtrl::LayoutHeader() {
    m_header->setGeometry(0, 0, viewport()->width(), CExtendHeaderCtrl::kHeight);
    m_header->setOffset(m_hOffset);
}

void CExtendListCtrl::RecalcTotals() {
    m_totalWidth = m_header->GetTotalWidth();
    // The header counts towards the total, so it can be compared with the full viewport height.
    m_totalHeight = HeaderHeight();
    for (const auto& r : m_rows) m_totalHeight += r->height;
}

void CExtendListCtrl::SetBars() {
    // Setting ranges and values can call scrollContentsBy; the flag makes it ignore changes that
    // only mirror the offsets.
    m_syncingBars = true;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, m_hPage > 0 ? m_totalWidth - m_hPage : 0);
    h->setPageStep(std::max(m_hPage, 1));
    h->setValue(m_hOffset);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m_vPage > 0 ? m_totalHeight - m_vPage : 0);
    v->setPageStep(std::max(m_vPage, 1));
    v->setValue(m_vOffset);
    m_syncingBars = false;
}

void CExtendListCtrl::RecalcScrollBars() {
    RecalcTotals();
    const int w = viewport()->width();
    const int h = viewport()->height();
    if (w < m_totalWidth) {
        m_hPage = w;
        // Pulls the offset back when the content has shrunk: a total of 450 over a width of 300
        // allows at most 149.
        m_hOffset = std::max(0, std::min(m_hOffset, m_totalWidth - w - 1));
    } else {
        m_hPage = 0;
    }
    if (h < m_totalHeight) {
        m_vPage = h;
        m_vOffset = std::max(0, std::min(m_vOffset, m_totalHeight - h - 1));
    } else {
        m_vPage = 0;
    }
    SetBars();
    LayoutHeader();
}

void CExtendListCtrl::OnHScroll(int code, int trackPos) {
    int target = m_hOffset;
    switch (code) {
    case SB_LINEUP: target -= kLineStep; break;
    case SB_LINEDOWN: target += kLineStep; break;
    case SB_PAGEUP: target -= m_hPage; break;
    case SB_PAGEDOWN: target += m_hPage; break;
    case SB_THUMBTRACK: target = trackPos; break;
    default: return;
    }
    // Without a page everything fits, so there is nowhere to go.
    target = std::clamp(target, 0, m_hPage > 0 ? m_totalWidth - m_hPage : 0);
    // Worked out before m_hOffset is overwritten, as the pixels have to be shifted by the
    // difference.
    const int change = target - m_hOffset;
    if (change == 0) return;
    m_hOffset = target;
    SetBars();
    ScrollHorizontally(change);
}

void CExtendListCtrl::OnVScroll(int code, int trackPos) {
    int target = m_vOffset;
    switch (code) {
    case SB_LINEUP: target -= kLineStep; break;
    case SB_LINEDOWN: target += kLineStep; break;
    case SB_PAGEUP: target -= m_vPage; break;
    case SB_PAGEDOWN: target += m_vPage; break;
    case SB_THUMBTRACK: target = trackPos; break;
    default: return;
    }
    // With a total of 500 and a page of 200, a page down from 150 aims at 350 and is held to 300.
    target = std::clamp(target, 0, m_vPage > 0 ? m_totalHeight - m_vPage : 0);
    const int change = target - m_vOffset;
    if (change == 0) return;
    m_vOffset = target;
    SetBars();
    ScrollVertically(change);
}

void CExtendListCtrl::ScrollHorizontally(int delta) {
    // With a rectangle given, scroll shifts pixels but not child widgets, so the header stays in
    // place and LayoutHeader gives it the new offset.
    viewport()->scroll(-delta, 0, viewport()->rect());
    LayoutHeader();
}

void CExtendListCtrl::ScrollVertically(int delta) {
    const int h = HeaderHeight();
    // The area starts below the header, leaving its strip alone; the lower bound of 0 covers a
    // viewport shorter than the header.
    viewport()->scroll(0, -delta, QRect(0, h, viewport()->width(), std::max(0, viewport()->height() - h)));
}

void CExtendListCtrl::scrollContentsBy(int, int) {
    if (m_syncingBars) return;
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    // A bar moved by the user already holds its new value, which goes in as an absolute position
    // and passes through the same clamp as the other scroll codes.
    if (h != m_hOffset) OnHScroll(SB_THUMBTRACK, h);
    if (v != m_vOffset) OnVScroll(SB_THUMBTRACK, v);
}

bool CExtendListCtrl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_header->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            m_headerPressed = true;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // Cleared before the widths are applied, so a section resized from now on reaches the
            // cells directly.
            m_headerPressed = false;
            // The header has resized its section on every move of the drag; the cells follow only now.
            const auto pending = std::move(m_pendingWidths);
            m_pendingWidths.clear();
            for (const auto& [column, width] : pending) ApplyColumnWidth(column, width);
        }
    }
    // Presses and releases are only observed here; the header still needs them for its own
    // dragging.
    return QAbstractScrollArea::eventFilter(watched, e);
}

void CExtendListCtrl::ApplyColumnWidth(int column, int width) {
    for (const auto& row : m_rows) {
        // Rows that have no cell in this column yet are passed over; AddCell reads the section's
        // width when it adds one.
        if (column >= 0 && static_cast<size_t>(column) < row->cells.size()) row->cells[static_cast<size_t>(column)].width = width;
    }
    // After a drag the header already has this width; otherwise it is brought into line under the
    // flag, so its signal does not lead back here.
    if (m_header->sectionSize(column) != width) {
        m_insertingColumn = true;
        m_header->resizeSection(column, width);
        m_insertingColumn = false;
    }
    // A new column width changes the total width, and with it the horizontal range and possibly
    // the offset.
    RecalcScrollBars();
    viewport()->update();
}
