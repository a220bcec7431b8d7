// Owner-drawn buttons over QAbstractButton: pressed, disabled, focus and hover states handed to DrawItem.
#include "OwnerDrawButton.h"

#include <QPainter>

namespace velta::ui {

// Keeps a hover flag from enter and leave events, and on each paint hands a fresh snapshot of the
// button's state to the subclass's DrawItem.
OwnerDrawButton::OwnerDrawButton(QWidget* parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

DrawItemState OwnerDrawButton::State() const { return DrawItemState{isDown(), !isEnabled(), hasFocus(), m_hover}; }

void OwnerDrawButton::OnHoverChanged(bool) { update(); }

void OwnerDrawButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawItem(p, State());
}

void OwnerDrawButton::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    if (!m_hover) {
        // The flag is set before the hook runs, so State() called inside OnHoverChanged already
        // shows the new value.
        m_hover = true;
        OnHoverChanged(true);
    }
}

void OwnerDrawButton::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    if (m_hover) {
        m_hover = false;
        OnHoverChanged(false);
    }
}

}  // namespace velta::ui
