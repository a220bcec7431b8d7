// Title-band dragging: the system move where the platform offers it, manual tracking otherwise.
#include "TitleBandDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace velta::ui {

bool TitleBandDrag::Press(QWidget* widget, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || e->position().y() > m_band) return false;
    QWidget* window = widget->window();
    // A true answer hands the whole drag to the window system, so m_tracking stays false and Move
    // and Release decline its events.
    if (QWindow* handle = window->windowHandle(); handle != nullptr && handle->startSystemMove()) return true;
    m_tracking = true;
    // Kept fixed for the drag: a press at (105, 210) on a window at (100, 200) stores (5, 10),
    // which Move subtracts from each mouse position.
    m_grabOffset = e->globalPosition().toPoint() - window->pos();
    return true;
}

bool TitleBandDrag::Move(QWidget* widget, QMouseEvent* e) {
    if (!m_tracking) return false;
    // Ends a drag whose release never arrived here; otherwise the window would follow a mouse with
    // no button held.
    if (!(e->buttons() & Qt::LeftButton)) {
        m_tracking = false;
        return false;
    }
    widget->window()->move(e->globalPosition().toPoint() - m_grabOffset);
    return true;
}

bool TitleBandDrag::Release(QMouseEvent* e) {
    if (!m_tracking || e->button() != Qt::LeftButton) return false;
    m_tracking = false;
    return true;
}

}  // namespace velta::ui
