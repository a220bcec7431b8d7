// The scrolling window: bars laid along the right and bottom edges, their actions turned into scroll requests.
#include "views/preview/CScrollWnd.h"

#include <QResizeEvent>
#include <QWheelEvent>

using namespace velta::views;

namespace {

// Turns slider actions into SB_ requests and applies them to two ScrollState members, which hold
// the real position; the bars only mirror them. OnHScroll and OnVScroll ask the state for the new
// position, store it, copy it to the bars with SyncBars and then tell the derived class through
// OnHorzScrollPos or OnVertScrollPos. Whether a bar is shown is decided apart from this, from the
// content size against the window size.
int Action(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
    }
}

}  // namespace

CScrollWnd::CScrollWnd(QWidget* parent) : QWidget(parent), m_hbar(Qt::Horizontal, this), m_vbar(Qt::Vertical, this) {
    // When Qt emits actionTriggered the slider position has already moved but the value has not,
    // so sliderPosition is the one to pass as the track position.
    connect(&m_hbar, &QAbstractSlider::actionTriggered, this, [this](int a) {
        if (!m_syncing) OnHScroll(Action(a), m_hbar.sliderPosition());
    });
    connect(&m_vbar, &QAbstractSlider::actionTriggered, this, [this](int a) {
        if (!m_syncing) OnVScroll(Action(a), m_vbar.sliderPosition());
    });
    m_hbar.hide();
    m_vbar.hide();
}

void CScrollWnd::Create(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    show();
    UpdateScrollBars();
}

QRect CScrollWnd::ClientRect() const {
    QRect r = rect();
    // isHidden is the bar's own flag. isVisible would also be false while the window itself is not
    // yet shown, and the area would come out too large.
    if (!m_vbar.isHidden()) r.setRight(r.right() - m_vbar.sizeHint().width());
    if (!m_hbar.isHidden()) r.setBottom(r.bottom() - m_hbar.sizeHint().height());
    return r;
}

void CScrollWnd::ShowBars(bool horizontal, bool vertical) {
    const int bw = m_vbar.sizeHint().width();
    const int bh = m_hbar.sizeHint().height();
    m_vbar.setVisible(vertical);
    m_hbar.setVisible(horizontal);
    // Each bar stops short of the other, leaving the corner free: in a window 200 high with bars
    // 16 thick, the vertical bar is 184 high when both are shown.
    m_vbar.setGeometry(width() - bw, 0, bw, height() - (horizontal ? bh : 0));
    m_hbar.setGeometry(0, height() - bh, width() - (vertical ? bw : 0), bh);
}

void CScrollWnd::UpdateScrollBars() {
    // -1 always hides the bar and 0 always keeps it. Otherwise the window must be strictly larger:
    // content of 300 hides the bar at 301 but not at 300.
    const bool hideH = width() > m_contentWidth && m_contentWidth != 0;
    const bool hideV = height() > m_contentHeight && m_contentHeight != 0;
    ShowBars(!hideH, !hideV);
}

void CScrollWnd::SyncBars() {
    m_syncing = true;
    // A bar that is not needed is shown disabled rather than removed.
    for (auto [bar, state] : {std::pair{&m_hbar, &m_horz}, std::pair{&m_vbar, &m_vert}}) {
        // The bar's value is the first visible position, so its range ends at LastPosition and not
        // at the content's end.
        bar->setRange(state->minimum, state->LastPosition());
        bar->setPageStep(std::max(1, state->page));
        bar->setValue(state->position);
        bar->setEnabled(state->page <= state->maximum - state->minimum);
    }
    m_syncing = false;
}

void CScrollWnd::SetHorzRange(int n) {
    m_horz.SetRange(0, n);
    SyncBars();
}

void CScrollWnd::SetVertRange(int n) {
    m_vert.SetRange(0, n);
    SyncBars();
}

void CScrollWnd::SetHorzPage(int n) {
    m_horzPage = n;
    m_horz.SetPage(n);
    SyncBars();
}
void CScrollWnd::SetVertPage(int n) {
    m_vertPage = n;
    m_vert.SetPage(n);
    SyncBars();
}

void CScrollWnd::OnHScroll(int request, int track) {
    m_horz.SetPosition(m_horz.Requested(request, track));
    SyncBars();
    OnHorzScrollPos(m_horz.position);
}

void CScrollWnd::OnVScroll(int request, int track) {
    m_vert.SetPosition(m_vert.Requested(request, track));
    SyncBars();
    OnVertScrollPos(m_vert.position);
}

void CScrollWnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    UpdateScrollBars();
}

void CScrollWnd::wheelEvent(QWheelEvent* e) {
    if (m_vert.page < m_vert.maximum) {
        const int delta = e->angleDelta().y();
        // Angle units are used as scroll units: one notch is 120, so turning it away from the user
        // at position 200 gives 80.
        int p = m_vert.position - delta;
        p = std::clamp(p, m_vert.minimum, m_vert.maximum);
        // Keeps the last page full: with a maximum of 1000 and a page of 400 the position stops at
        // 600.
        p = std::min(p, std::max(m_vert.minimum, m_vert.maximum - m_vert.page));
        m_vert.SetPosition(p);
        SyncBars();
        OnVertScrollPos(m_vert.position);
    }
    // Accepted even when nothing scrolled, so the wheel does not go on to the parent widget.
    e->accept();
}
