// Centred captions: the text box is the button less 10 pixels at the top and the bottom.
#include "CTextCenterButtonPlus.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

CTextCenterButtonPlus::CTextCenterButtonPlus(int normal, int hover, int pressed, int disabled, int captionId, QWidget* parent)
    : CButtonPlus(normal, hover, pressed, disabled, parent) {
    setText(Qs(LoadStr(captionId)));
}

void CTextCenterButtonPlus::MoveButton(int x, int y) {
    setGeometry(QRect(QPoint(x, y), BitmapSize()));
    update();
}

void CTextCenterButtonPlus::DrawCaption(QPainter& painter, SkinState) {
    painter.setPen(palette().color(QPalette::ButtonText));
    DrawTextDt(painter, rect().adjusted(0, 10, 0, -10), text(), DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}
