// The about box: the product and its version, the web page link and a notice line; it closes by its close button.
#pragma once

#include <QFont>
#include <QImage>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/dialogs/CPublicInterface.h"
#include "app/dialogs/CSearchSuperDlg.h"

class CAboutProfessionalDlg : public CSearchSuperDlg, public CPublicInterface {
    Q_OBJECT
public:
    static constexpr int kTemplate = 396;
    static constexpr int kClose = 8;
    static constexpr int kProductLine = 1176;
    static constexpr int kLink = 1219;
    static constexpr int kPicture = 1220;
    static constexpr int kTitleLabel = 1243;

    CAboutProfessionalDlg();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    QFont m_productFont;
    QFont m_buttonFont;
    QFont m_titleFont;
    CTextCenterButtonPlus m_ok;
    CButtonPlus m_close;
    QImage m_background;
    QImage m_titleImage;
};
