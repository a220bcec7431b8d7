// The new-version dialog: a picture, the message, an optional Upgrade button that opens the download link, and a
// Cancel or OK button; caption-less and skinned.
#pragma once

#include <QImage>
#include <QPushButton>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CPictureEx.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg106CheckingNewVersion.h"

class CCheckingNewVersionDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::checking_new_version::kId;
    static constexpr int kUpgrade = velta::res::checking_new_version::kUpgrade;
    static constexpr int kSecond = velta::res::checking_new_version::kSecond;
    static constexpr int kClose = velta::res::checking_new_version::kClose;
    static constexpr int kPicture = velta::res::checking_new_version::kPicture;
    static constexpr int kMessage = velta::res::checking_new_version::kMessage;
    enum PictureKind { kWaiting = 0, kUpgradePicture = 1, kInformation = 2 };

    CCheckingNewVersionDlg();

    // The skin file a picture kind shows; empty for a kind without one.
    static std::string PictureFile(int kind);

    std::string m_message = velta::res::checking_new_version::kCheckingText;
    std::string m_link;
    int m_pictureKind = kWaiting;
    int m_pictureOffset = 0;
    int m_textOffset = 0;
    int m_showUpgrade = 0;
    int m_secondIsCancel = 1;

    CPictureEx& Picture() { return m_picture; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    void OpenLink();

    QPushButton m_upgrade;
    QPushButton m_second;
    CButtonPlus m_close;
    CPictureEx m_picture;
    QImage m_background;
    QImage m_titleImage;
};
