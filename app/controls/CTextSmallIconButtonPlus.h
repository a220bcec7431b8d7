// A skin button whose bitmaps carry an icon at the left, with a left-aligned caption coloured by state.
#pragma once

#include "app/controls/CButtonPlus.h"

class CTextSmallIconButtonPlus : public CButtonPlus {
    Q_OBJECT
public:
    CTextSmallIconButtonPlus(int normal, int hover, int pressed, int disabled, int captionId, QWidget* parent = nullptr);

protected:
    void DrawCaption(QPainter& painter, SkinState chosen) override;
};
