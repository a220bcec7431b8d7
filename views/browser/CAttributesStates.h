// The file-state legend: what the tree's folder marks and the list's name colours mean.
#pragma once

#include <QFont>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg362AttributesStates.h"

class CAttributesStates : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::attributes_states::kId;
    static constexpr int kClose = velta::res::attributes_states::kClose;
    static constexpr int kTitle = velta::res::attributes_states::kTitle;
    static constexpr int kPicture = velta::res::attributes_states::kPicture;

    CAttributesStates();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    CButtonPlus m_close;
    QFont m_titleFont;
};

// The frame and title band of the legend for a client of w x h pixels.
void PaintLegendFrame(QPainter& painter, int w, int h);
