// The dialog's visible scroll bar: the slider's actions as scroll requests.
#include "views/preview/CVscrollwnd.h"

#include <QResizeEvent>

using namespace velta::views;

// Turns the bar's actions and the views' keys into one signal, scrollRequest, and decides no
// position itself. The state is kept elsewhere and comes back through Show, which sets m_showing
// while it writes to the bar so that the action handler stays quiet.
CVscrollwnd::CVscrollwnd(QWidget* parent) : QWidget(parent), m_bar(Qt::Vertical, this) {
    connect(&m_bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (m_showing) return;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: ForwardScroll(SB_LINEDOWN); break;
        case QAbstractSlider::SliderSingleStepSub: ForwardScroll(SB_LINEUP); break;
        case QAbstractSlider::SliderPageStepAdd: ForwardScroll(SB_PAGEDOWN); break;
        case QAbstractSlider::SliderPageStepSub: ForwardScroll(SB_PAGEUP); break;
        case QAbstractSlider::SliderToMinimum: ForwardScroll(SB_TOP); break;
        case QAbstractSlider::SliderToMaximum: ForwardScroll(SB_BOTTOM); break;
        case QAbstractSlider::SliderMove: emit scrollRequest(SB_THUMBTRACK, m_bar.sliderPosition()); break;
        default: break;
        }
    }, Qt::DirectConnection);
    // The wheel over the bar itself scrolls a line at a time like the views.
    m_bar.setFocusPolicy(Qt::NoFocus);
}

void CVscrollwnd::Show(const ScrollState& state, bool enabled) {
    m_showing = true;
    // The range goes in before the value, because Qt limits a value to the range in force when it
    // is set.
    m_bar.setRange(state.minimum, state.LastPosition());
    m_bar.setPageStep(std::max(1, state.page));
    m_bar.setSingleStep(1);
    m_bar.setValue(state.position);
    m_bar.setEnabled(enabled);
    m_showing = false;
}

// Keys without a scroll meaning are dropped here.
void CVscrollwnd::OnViewKey(int key) {
    switch (key) {
    case Qt::Key_Up: ForwardScroll(SB_LINEUP); break;
    case Qt::Key_Down: ForwardScroll(SB_LINEDOWN); break;
    case Qt::Key_PageUp: ForwardScroll(SB_PAGEUP); break;
    case Qt::Key_PageDown: ForwardScroll(SB_PAGEDOWN); break;
    case Qt::Key_Home: ForwardScroll(SB_TOP); break;
    case Qt::Key_End: ForwardScroll(SB_BOTTOM); break;
    default: break;
    }
}

// The slider position goes along with every request, though it is a thumb drag that depends on it.
void CVscrollwnd::ForwardScroll(int request) { emit scrollRequest(request, m_bar.sliderPosition()); }

void CVscrollwnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The bar fills the whole widget, so the widget's width is the bar's width.
    m_bar.setGeometry(rect());
}
