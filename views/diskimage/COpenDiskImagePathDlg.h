// Page 1 of the open-image wizard: the ".edi" file to open.
#pragma once

#include <string>

#include "app/controls/CButtonPlus.h"
#include "res/dialogs/Dlg311OpenImagePath.h"
#include "views/diskimage/CInterfaceDialog.h"

// Holds the path to open and leaves the next step to the frame: its next index is -1 because the
// file check decides which page follows.
class COpenDiskImagePathDlg : public COpenDiskInterface {
    Q_OBJECT
public:
    COpenDiskImagePathDlg();
    int GetNextPageIndex() override { return -1; }
    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    std::string m_path;
    CButtonPlus m_browse;
};
