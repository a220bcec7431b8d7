// Page 2 of the creation wizard (the simple route): the image file.
#pragma once

#include <string>

#include "app/controls/CButtonPlus.h"
#include "res/dialogs/Dlg217ImagePathChoose.h"
#include "views/diskimage/CInterfaceDialog.h"

class CImageDiskPathChooseDlg : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskPathChooseDlg();
    // GetImageFilePath: the path after the ".edi" rule; the page keeps the result.
    std::string GetImageFilePath();
    void SetPath(const std::string& path);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    std::string m_path;
    CButtonPlus m_browse;
};
