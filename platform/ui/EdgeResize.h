// Resizing a caption-less window by its edges.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtCore/qnamespace.h>

class QMouseEvent;
class QWidget;

namespace velta::ui {

// The window's rectangle once the given edges have moved by delta, each edge stopping where the window would
// get smaller than minimum.
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

// Fed from a widget's mouse handlers with the edges its hit test found under the press. A press asks the window
// system to resize the window; where it cannot (offscreen, or X without a window manager) the window follows the
// mouse while the left button is held, until release.
class EdgeResize {
public:
    // False when no edge is given; the press is then the caller's.
    bool Press(QWidget* widget, Qt::Edges edges, QMouseEvent* e);
    // True when the move resized the window.
    bool Move(QWidget* widget, QMouseEvent* e);
    void Release() { m_edges = {}; }
    bool IsTracking() const { return m_edges != Qt::Edges{}; }

private:
    Qt::Edges m_edges;
    QPoint m_start;          // the press, in global pixels
    QRect m_startGeometry;   // the window's geometry at the press
};

}  // namespace velta::ui
