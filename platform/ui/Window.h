// Window shapes: rounded window regions kept in step with the window's size.
#pragma once

class QWidget;
class QRegion;
class QSize;

namespace velta::ui {

// CreateRoundRectRgn(0, 0, w + 1, h + 1, ew, eh) as a mask on the widget, re-applied whenever it is resized.
// Calling it again replaces the corner size.
void SetRoundRegion(QWidget* widget, int ellipseWidth, int ellipseHeight);
// The region SetRoundRegion applies for a client size.
QRegion RoundRegion(const QSize& client, int ellipseWidth, int ellipseHeight);

}  // namespace velta::ui
