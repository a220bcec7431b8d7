// A skin button with a centred caption inside four insets; its bitmaps come from the owner or are the plain set.
#pragma once

#include "app/controls/CButtonPlus.h"

class CTextCenterSimpleButtonPlus : public CButtonPlus {
    Q_OBJECT
public:
    // No bitmaps and no caption: the owner loads both and sets the insets before the button is shown.
    explicit CTextCenterSimpleButtonPlus(QWidget* parent = nullptr);
    // The plain 83 x 34 set (383, 382, 381, 380), left and bottom insets 1.
    CTextCenterSimpleButtonPlus(int captionId, int topInset, int rightInset, QWidget* parent = nullptr);

    // Loads all four; an id that names no bitmap leaves that state without one.
    void LoadBitmaps(int normal, int hover, int pressed, int disabled);
    void SetInsets(int left, int right, int top, int bottom);

protected:
    void DrawCaption(QPainter& painter, SkinState chosen) override;

private:
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
};
