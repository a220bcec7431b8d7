// Dialog-unit conversion with fixed base units per template font.
#include "DialogTemplate.h"

#include <QString>
#include <cstdlib>

namespace velta::ui {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long num = static_cast<long long>(a) * b;
    long long q = std::llabs(num) / std::llabs(static_cast<long long>(c));
    if ((std::llabs(num) % std::llabs(static_cast<long long>(c))) * 2 >= std::llabs(static_cast<long long>(c))) ++q;
    return static_cast<int>(((num < 0) != (c < 0)) ? -q : q);
}

BaseUnits BaseUnitsFor(const std::string& face, int points) {
    // Measured on the metric-compatible faces the way the platform measures: the width is the rounded half of the
    // mean advance over "A".."Z" and "a".."z" times two, the height ascent plus descent, each rounded up.
    const QString f = QString::fromUtf8(face).toLower();
    if (f == "arial" && points == 12) return {9, 19};
    if ((f == "microsoft sans serif" || f == "ms sans serif") && points == 9) return {7, 15};
    return {6, 13};
}

// Edges are converted, not sizes, as the platform converts a RECT: the width is right - left after rounding.
QRect MapDialogRect(const QRect& dlu, BaseUnits u) {
    const int left = MulDiv(dlu.x(), u.x, 4);
    const int top = MulDiv(dlu.y(), u.y, 8);
    const int right = MulDiv(dlu.x() + dlu.width(), u.x, 4);
    const int bottom = MulDiv(dlu.y() + dlu.height(), u.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

QSize MapDialogSize(const QSize& dlu, BaseUnits u) { return QSize(MulDiv(dlu.width(), u.x, 4), MulDiv(dlu.height(), u.y, 8)); }

}  // namespace velta::ui
