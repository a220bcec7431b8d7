// The about box: the product and its version, the web page link and a notice line; it closes by its close button.
#pragma once

#include <QFont>
#include <QImage>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/dialogs/CPublicInterface.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg396About.h"

class CAboutProfessionalDlg : public CSearchSuperDlg, public CPublicInterface {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::about_box::kId;
    static constexpr int kClose = velta::res::about_box::kClose;
    static constexpr int kProductLine = velta::res::about_box::kProductLine;
    static constexpr int kLink = velta::res::about_box::kLink;
    static constexpr int kPicture = velta::res::about_box::kPicture;
    static constexpr int kTitleLabel = velta::res::about_box::kTitleLabel;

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
