// The type panel: a list of the registered file types by name, "(All Files)" first.
#pragma once

#include <QComboBox>
#include <memory>

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/filters/SearchFileParam.h"
#include "views/search/CSearchPanelDlg.h"
#include "views/search/FileTypeListModel.h"

class CSearchFileTypeDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kTypeId;

    CSearchFileTypeDlg();

    // The selected type's extension list (at most 519 characters) and title ("*" for the first two items).
    void GetTypeParam(SearchFileParam& param) const;
    QComboBox& List() { return m_list; }

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<FileTypeListModel> m_model;  // before the list, which goes first
    QComboBox m_list;
};
