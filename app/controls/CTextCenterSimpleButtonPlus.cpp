// Simple text buttons: the caption box is the button less its insets.
#include "CTextCenterSimpleButtonPlus.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

// Draws a wrapped caption in the palette's button text colour, inside insets held per button. One
// constructor leaves bitmaps, caption and insets to the owner, the other sets them all.
// LoadBitmaps and SetInsets each request a repaint.
CTextCenterSimpleButtonPlus::CTextCenterSimpleButtonPlus(QWidget* parent) : CButtonPlus(parent) {}

CTextCenterSimpleButtonPlus::CTextCenterSimpleButtonPlus(int captionId, int topInset, int rightInset, QWidget* parent)
    : CButtonPlus(parent), m_left(1), m_right(rightInset), m_top(topInset), m_bottom(1) {
    LoadBitmaps(383, 382, 381, 380);
    setText(Qs(LoadStr(captionId)));
}

void CTextCenterSimpleButtonPlus::LoadBitmaps(int normal, int hover, int pressed, int disabled) {
    // The order matters: the position here is the index into m_bitmaps.
    const int ids[4] = {normal, hover, pressed, disabled};
    for (int i = 0; i < 4; ++i) m_bitmaps[i] = LoadBitmapRes(ids[i]);
    update();
}

void CTextCenterSimpleButtonPlus::SetInsets(int left, int right, int top, int bottom) {
    m_left = left;
    m_right = right;
    m_top = top;
    m_bottom = bottom;
    update();
}

void CTextCenterSimpleButtonPlus::DrawCaption(QPainter& painter, SkinState) {
    painter.setPen(palette().color(QPalette::ButtonText));
    // With insets of 1, 10, 4 and 1, an 83 x 34 button leaves 72 x 29.
    DrawTextDt(painter, rect().adjusted(m_left, m_top, -m_right, -m_bottom), text(), DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}
