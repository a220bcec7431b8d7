// A skin button with its caption centred in dark blue, the same in every state.
#pragma once

#include "app/controls/CButtonPlus.h"

class CTextCenterButtonPlusBlue : public CButtonPlus {
    Q_OBJECT
public:
    CTextCenterButtonPlusBlue(int normal, int hover, int pressed, int disabled, int captionId, QWidget* parent = nullptr);

protected:
    void DrawCaption(QPainter& painter, SkinState chosen) override;
};
