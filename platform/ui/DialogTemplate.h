// Dialog templates in dialog units and their conversion to pixels for the template's font.
#pragma once

#include <QRect>
#include <QSize>
#include <string>

#include "platform/ui/types/DlgTemplate.h"

namespace velta::ui {

// The dialog base units of a template font (average character width and height in pixels at 96 dpi).
struct BaseUnits {
    int x = 6;
    int y = 13;
};

// Fixed per font so that layouts do not move with whatever fonts the system has: "MS Shell Dlg" 8 gives 6 x 13,
// "Arial" 12 gives 9 x 19 and "Microsoft Sans Serif" 9 gives 7 x 15 (measured once on the metric-compatible
// faces); any other font uses the first pair.
BaseUnits BaseUnitsFor(const std::string& face, int points);

// MapDialogRect: horizontal edges scale by baseX / 4, vertical edges by baseY / 8, each rounded as MulDiv rounds.
QRect MapDialogRect(const QRect& dlu, BaseUnits units);
QSize MapDialogSize(const QSize& dlu, BaseUnits units);

// MulDiv: a * b / c rounded half away from zero, in 64 bits; c == 0 gives -1 as the platform's does.
int MulDiv(int a, int b, int c);

}  // namespace velta::ui
