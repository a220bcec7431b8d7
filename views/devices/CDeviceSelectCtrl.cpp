// The header and the view of the device table: the header never shrinks, follows sideways scrolling through its
// offset, and hands finished column drags to the rows.
#include "views/devices/CDeviceSelectCtrl.h"

#include <QMouseEvent>
#include <algorithm>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"

using namespace velta::ui;

namespace {

// Joins a column header and a scrolling row view into one table and carries width changes from the
// first to the second. A resized section is noted in m_tracked; during a mouse drag on the header
// it waits there until the button is released, otherwise it goes to the view at once. The view
// answers with horizontallyScrolled, which shifts the header to match. The view's selection,
// activation and context signals are passed on unchanged.
struct Column {
    int textId;
    int width;
};
constexpr Column kColumns[] = {{61350, 250}, {61351, 150}, {61352, 240}};  // " Device", " Capacity", " Information"

}  // namespace

CDeviceSelectCtrl::CDeviceSelectCtrl(QWidget* parent) : QWidget(parent) {
    m_header = new CExtendHeaderCtrl(this);
    SetDlgCtrlID(m_header, kHeaderId);
    for (const Column& c : kColumns) m_header->InsertItem(LoadStr(c.textId), c.width, 0);
    m_header->setGeometry(0, 0, 0, kHeaderHeight);
    m_view = new CDeviceSelectView(this);
    SetDlgCtrlID(m_view, CDeviceSelectView::kControlId);
    // Rows copy their cell widths from this header when they are added, so it must be set before
    // the first row; without it the cells would start 0 wide.
    m_view->SetHeader(m_header);
    // A QHeaderView gets its mouse events on its viewport, so the filter sits there and not on the
    // header itself.
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Each column keeps one entry with its latest width: dragging column 0 through 260 to 275
        // leaves only (0, 275) to apply.
        auto it = std::find_if(m_tracked.begin(), m_tracked.end(), [column](const auto& p) { return p.first == column; });
        if (it != m_tracked.end()) it->second = width;
        else m_tracked.emplace_back(column, width);
        if (!m_tracking) FlushTracked();
    });
    connect(m_view, &CDeviceSelectView::horizontallyScrolled, this, &CDeviceSelectCtrl::KeepHeaderOverCells);
    connect(m_view, &CDeviceSelectView::selectionChanged, this, &CDeviceSelectCtrl::selectionChanged);
    connect(m_view, &CDeviceSelectView::activated, this, &CDeviceSelectCtrl::activated);
    connect(m_view, &CDeviceSelectView::contextRequested, this, &CDeviceSelectCtrl::contextRequested);
}

void CDeviceSelectCtrl::FlushTracked() {
    // The list is moved out first, so a width change that arrives while the view is working starts
    // a new list instead of altering the one being looped over.
    auto done = std::move(m_tracked);
    m_tracked.clear();
    for (const auto& [c, w] : done) m_view->OnColumnTracked(c, w);
}

void CDeviceSelectCtrl::KeepHeaderOverCells() { m_header->setOffset(m_view->ScrollX()); }

void CDeviceSelectCtrl::resizeEvent(QResizeEvent*) {
    // After widths of 600 and then 400 the header stays 600 wide, and the control cuts off the
    // rest.
    if (m_header->width() < width()) m_header->setGeometry(0, 0, width(), kHeaderHeight);
    m_view->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
}

bool CDeviceSelectCtrl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_header->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) m_tracking = true;
        if (e->type() == QEvent::MouseButtonRelease) {
            // The header finishes the drag after this filter: the widths are applied once it has.
            QMetaObject::invokeMethod(this, [this] {
                m_tracking = false;
                FlushTracked();
            }, Qt::QueuedConnection);
        }
    }
    // Events are only watched here: the base returns false, so the header still receives the press
    // and runs its own drag.
    return QWidget::eventFilter(watched, e);
}
