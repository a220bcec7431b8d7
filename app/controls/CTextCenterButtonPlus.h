// A skin button with its caption centred over the bitmap, in the colour the owner's palette gives buttons.
#pragma once

#include "app/controls/CButtonPlus.h"

class CTextCenterButtonPlus : public CButtonPlus {
    Q_OBJECT
public:
    CTextCenterButtonPlus(int normal, int hover, int pressed, int disabled, int captionId, QWidget* parent = nullptr);
    QSize GetBitmapSize() const { return BitmapSize(); }
    // Moves the button to (x, y) at the normal bitmap's size.
    void MoveButton(int x, int y);

protected:
    void DrawCaption(QPainter& painter, SkinState chosen) override;
};
