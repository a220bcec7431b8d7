// Page 6 of the creation wizard: the image made, and whether to list it.
#pragma once

#include "res/dialogs/Dlg334ImageSuccess.h"
#include "views/diskimage/CInterfaceDialog.h"

class CImageDiskSuccessDlg : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskSuccessDlg() : CInterfaceDialog(velta::res::image_success::kId, 0, 0) {}
    // Box 1174 as it stands.
    bool OpenChecked();
    void SetOpen(bool on);

protected:
    void DoDataExchange(velta::ui::DataExchange& dx) override;

private:
    int m_open = 1;
};
