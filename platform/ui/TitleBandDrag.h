// Dragging a caption-less window by the top band of its client area.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace velta::ui {

inline constexpr int kTitleBandHeight = 30;

// Fed from a widget's mouse handlers. A press at y <= band asks the window system to move the window; where it
// cannot (offscreen, or X without a window manager) the window follows the mouse until release.
class TitleBandDrag {
public:
    explicit TitleBandDrag(int band = kTitleBandHeight) : m_band(band) {}
    bool Press(QWidget* widget, QMouseEvent* e);
    bool Move(QWidget* widget, QMouseEvent* e);
    bool Release(QMouseEvent* e);
    bool IsTracking() const { return m_tracking; }

private:
    int m_band;
    bool m_tracking = false;
    QPoint m_grabOffset;  // press point relative to the window's top-left, in global pixels
};

}  // namespace velta::ui
