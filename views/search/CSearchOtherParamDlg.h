// The other panel: "Case sensitive" and "Include encrypted files".
#pragma once

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/search/CSearchPanelDlg.h"

// Holds two options as ints that DoDataExchange swaps with the boxes; call UpdateData(true) before
// reading them, as OnSearch does.
class CSearchOtherParamDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kOtherId;

    CSearchOtherParamDlg() : CSearchPanelDlg(kTemplate, false) {}

    int m_includeEncrypted = 1;
    int m_matchCase = 0;

protected:
    void DoDataExchange(velta::ui::DataExchange& dx) override;
};
