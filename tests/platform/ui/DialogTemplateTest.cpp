// Dialog units to pixels: the edges a font's base units give, the sizes, and MulDiv's rounding.
#include <QRect>
#include <QSize>
#include <gtest/gtest.h>

#include "platform/ui/DialogTemplate.h"

using namespace velta::ui;

TEST(DialogUnits, MapDialogRectConvertsEdgesWithTheFontsBaseUnits) {
    struct Case {
        QRect dlu;
        BaseUnits units;
        QRect px;
    };
    const Case cases[] = {
        // MS Shell Dlg 8: 6 x 13 base units; edges round half away from zero.
        {QRect(129, 113, 59, 22), {6, 13}, QRect(194, 184, 88, 35)},
        {QRect(20, 68, 298, 14), {6, 13}, QRect(30, 111, 447, 22)},
        {QRect(0, 0, 1, 1), {6, 13}, QRect(0, 0, 2, 2)},
        // Arial 12: 9 x 19.
        {QRect(10, 10, 100, 20), {9, 19}, QRect(23, 24, 225, 47)},
    };
    for (const Case& c : cases) EXPECT_EQ(MapDialogRect(c.dlu, c.units), c.px) << c.dlu.x() << "," << c.dlu.y();
    EXPECT_EQ(MapDialogSize(QSize(338, 140), BaseUnitsFor("MS Shell Dlg", 8)), QSize(507, 228));
    EXPECT_EQ(BaseUnitsFor("Arial", 12).x, 9);
    EXPECT_EQ(BaseUnitsFor("Microsoft Sans Serif", 9).y, 15);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}
