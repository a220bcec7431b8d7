// The header panel of both disk-image wizards: a picture and the title of the current step.
#pragma once

#include <QLabel>
#include <string>

#include "platform/ui/DialogBase.h"
#include "res/dialogs/Dlg266ImageHeader.h"

class CDIskImagePublicDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::image_header::kId;
    static constexpr int kPictureId = 269;

    CDIskImagePublicDlg();
    void CreateAsChild(QWidget* frame, const QRect& place);
    void SetWizardTitle(const std::string& text);
    std::string Title() const { return GetItemText(velta::res::image_header::kTitle); }

protected:
    bool OnInitDialog() override;
    void OnCancel() override {}
    void OnOK() override {}

private:
    QLabel m_picture;
    QLabel m_title;
};
