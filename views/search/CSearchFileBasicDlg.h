// The first panel of the search dialog: the name or mask, "Auto select files" and where to search.
#pragma once

#include <string>

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/filters/SearchFileParam.h"
#include "views/search/CSearchPanelDlg.h"

class CFileNode;

class CSearchFileBasicDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kBasicId;
    static constexpr size_t kMaxName = 256;

    CSearchFileBasicDlg();

    void SetCurrentFolder(CFileNode* folder) { m_current = folder; }
    // Name ("*" when empty), auto select and location into the request.
    void GetBasicParam(SearchFileParam& param) const;

protected:
    bool OnInitDialog() override;

private:
    CFileNode* m_current = nullptr;
};
