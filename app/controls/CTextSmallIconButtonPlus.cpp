// Small-icon buttons: the caption starts 38 pixels in, right of the icon the bitmap carries.
#include "CTextSmallIconButtonPlus.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Draws a left-aligned, wrapped caption whose colour follows the state passed to DrawCaption. That
// state is cast straight to an index into this table, so the entries must keep the order of
// SkinState's values.
constexpr ColorRef kColours[4] = {RGB(46, 88, 120), RGB(127, 152, 173), RGB(150, 167, 181), RGB(177, 180, 179)};

}  // namespace

CTextSmallIconButtonPlus::CTextSmallIconButtonPlus(int normal, int hover, int pressed, int disabled, int captionId,
                                                   QWidget* parent)
    : CButtonPlus(normal, hover, pressed, disabled, parent) {
    setText(Qs(LoadStr(captionId)));
}

void CTextSmallIconButtonPlus::DrawCaption(QPainter& painter, SkinState chosen) {
    painter.setPen(FromColorRef(kColours[static_cast<int>(chosen)]));
    // A 120 x 40 button leaves a text box of 82 x 19.
    DrawTextDt(painter, rect().adjusted(38, 13, 0, -8), text(), DT_VCENTER | DT_WORDBREAK);
}
