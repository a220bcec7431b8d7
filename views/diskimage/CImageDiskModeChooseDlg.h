// Page 0 of the creation wizard: the welcome, the source and the Advanced box that picks the route.
#pragma once

#include <QFont>
#include <string>

#include "res/dialogs/Dlg216ImageModeChoose.h"
#include "views/diskimage/CInterfaceDialog.h"

class CImageDiskModeChooseDlg : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskModeChooseDlg() : CInterfaceDialog(velta::res::image_mode::kId, 0, 0) {}
    bool Advanced() const { return m_advanced != 0; }
    void SetAdvanced(bool on);
    void ShowCaption(const std::string& caption) { SetItemText(velta::res::image_mode::kSource, caption); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(velta::ui::DataExchange& dx) override { dx.Check(velta::res::image_mode::kAdvanced, m_advanced); }

private:
    int m_advanced = 0;
};
