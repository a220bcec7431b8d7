// The four one-box panels that show or hide the type, date, size and other panels; a click goes to the search
// dialog as its command.
#pragma once

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/search/CSearchPanelDlg.h"

class CSearchFileCheckDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    CSearchFileCheckDlg(int templateId, int boxId) : CSearchPanelDlg(templateId, true), m_box(boxId) {}
    bool IsTicked() const;
    int BoxId() const { return m_box; }

private:
    int m_box;
};

class CSearchFileCheckTypeDlg : public CSearchFileCheckDlg {
public:
    CSearchFileCheckTypeDlg() : CSearchFileCheckDlg(velta::res::search_file::kTypeCheckId, velta::res::search_file::kTypeBox) {}
};
class CSearchFileCheckDateDlg : public CSearchFileCheckDlg {
public:
    CSearchFileCheckDateDlg() : CSearchFileCheckDlg(velta::res::search_file::kDateCheckId, velta::res::search_file::kDateBox) {}
};
class CSearchFileCheckSizeDlg : public CSearchFileCheckDlg {
public:
    CSearchFileCheckSizeDlg() : CSearchFileCheckDlg(velta::res::search_file::kSizeCheckId, velta::res::search_file::kSizeBox) {}
};
class CSearchFileCheckOtherParamDlg : public CSearchFileCheckDlg {
public:
    CSearchFileCheckOtherParamDlg()
        : CSearchFileCheckDlg(velta::res::search_file::kOtherCheckId, velta::res::search_file::kOtherBox) {}
};
