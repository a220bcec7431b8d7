// Edge resizing: the system resize where the platform offers it, manual tracking otherwise.
#include "EdgeResize.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velta::ui {

// Turns a press on a window's edges into a resize. Press first offers it to the window system; if
// that declines, it stores the start point and geometry, and Move works out the whole rectangle
// from them again, so errors do not add up from move to move.
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum) {
    QRect g = start;
    // QRect's right edge is inclusive: with left 100, width 300 and minimum 200, right is 399 and
    // left stops at 399 - 200 + 1 = 200.
    if (edges & Qt::LeftEdge) g.setLeft(std::min(g.left() + delta.x(), g.right() - minimum.width() + 1));
    if (edges & Qt::RightEdge) g.setRight(std::max(g.right() + delta.x(), g.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge) g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimum.height() + 1));
    if (edges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimum.height() - 1));
    return g;
}

bool EdgeResize::Press(QWidget* widget, Qt::Edges edges, QMouseEvent* e) {
    if (edges == Qt::Edges{}) return false;
    QWidget* window = widget->window();
    // Once the system has taken the resize, no tracking state is set here.
    if (QWindow* handle = window->windowHandle(); handle != nullptr && handle->startSystemResize(edges)) return true;
    m_edges = edges;
    m_start = e->globalPosition().toPoint();
    m_startGeometry = window->geometry();
    return true;
}

bool EdgeResize::Move(QWidget* widget, QMouseEvent* e) {
    if (!IsTracking() || !(e->buttons() & Qt::LeftButton)) return false;
    QWidget* window = widget->window();
    const QPoint delta = e->globalPosition().toPoint() - m_start;
    window->setGeometry(ResizedGeometry(m_startGeometry, m_edges, delta, window->minimumSize()));
    return true;
}

}  // namespace velta::ui
