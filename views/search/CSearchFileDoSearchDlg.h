// The buttons panel: Find and Cancel, both handed to the search dialog.
#pragma once

#include "app/controls/CTextCenterSimpleButtonPlus.h"
#include "res/dialogs/Dlg251SearchFile.h"
#include "views/search/CSearchPanelDlg.h"

class CSearchFileDoSearchDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kButtonsId;

    CSearchFileDoSearchDlg();

protected:
    bool OnInitDialog() override;

private:
    CTextCenterSimpleButtonPlus m_find;
    CTextCenterSimpleButtonPlus m_cancel;
};
