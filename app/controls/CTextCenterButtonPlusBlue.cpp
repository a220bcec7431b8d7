// Blue centred captions from 7 pixels below the top.
#include "CTextCenterButtonPlusBlue.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

// Takes the caption from a string resource at construction and paints it word-wrapped in one fixed
// colour, ignoring the state it is handed. Only the top edge is inset: a button 34 high leaves a
// box 27 high.
CTextCenterButtonPlusBlue::CTextCenterButtonPlusBlue(int normal, int hover, int pressed, int disabled, int captionId,
                                                     QWidget* parent)
    : CButtonPlus(normal, hover, pressed, disabled, parent) {
    setText(Qs(LoadStr(captionId)));
}

void CTextCenterButtonPlusBlue::DrawCaption(QPainter& painter, SkinState) {
    painter.setPen(FromColorRef(RGB(46, 88, 120)));
    DrawTextDt(painter, rect().adjusted(0, 7, 0, 0), text(), DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}
