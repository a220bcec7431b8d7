// The "Search files" dialog: ten panels stacked from the top, four of them shown by their check boxes; Find walks
// the tree below the chosen location and hands the matching files to the page.
#pragma once

#include <QFont>
#include <QImage>
#include <array>
#include <string>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg251SearchFile.h"
#include "views/search/CSearchFileBasicDlg.h"
#include "views/search/CSearchFileCheckDlg.h"
#include "views/search/CSearchFileDateDlg.h"
#include "views/search/CSearchFileDoSearchDlg.h"
#include "views/search/CSearchFileSizeDlg.h"
#include "views/search/CSearchFileTypeDlg.h"
#include "views/search/CSearchOtherParamDlg.h"
#include "views/search/SearchFileResult.h"

class CFileNode;
class CFileSearchCriteria;
class CFileSystemNode;

class CSearchFileDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kId;
    static constexpr int kClose = velta::res::search_file::kClose;
    static constexpr int kHelpTopic = 23;
    // Places in the panel order.
    enum Panel { kBasic, kTypeCheck, kType, kDateCheck, kDate, kSizeCheck, kSize, kOtherCheck, kOther, kButtons, kPanelCount };

    CSearchFileDlg(CFileSystemNode* root, CFileNode* currentFolder, SearchFileResult* result);

    // The typed name, or the type's title when the type criterion was on; "*" when empty.
    std::string GetSearchName();

    CSearchPanelDlg& PanelAt(int n) { return *m_order[static_cast<size_t>(n)]; }
    int PanelState(int n) const { return m_states[static_cast<size_t>(n)]; }
    CSearchFileBasicDlg& Basic() { return m_basic; }
    CSearchFileTypeDlg& Type() { return m_type; }
    CSearchFileDateDlg& Date() { return m_date; }
    CSearchFileSizeDlg& Size() { return m_size; }
    CSearchOtherParamDlg& Other() { return m_other; }
    // Sees each request built, before the walk (tests).
    void SetCriteriaSpy(std::function<void(const SearchFileParam&)> spy) { m_spy = std::move(spy); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;
    bool PreTranslateKey(QKeyEvent* event) override;

private:
    void LayoutPanels();
    void TogglePanel(int n);
    void OnSearch();
    void NoMatch(int textId);

    CSearchFileBasicDlg m_basic;
    CSearchFileCheckTypeDlg m_typeCheck;
    CSearchFileCheckDateDlg m_dateCheck;
    CSearchFileCheckSizeDlg m_sizeCheck;
    CSearchFileCheckOtherParamDlg m_otherCheck;
    CSearchFileDoSearchDlg m_buttons;
    CSearchFileTypeDlg m_type;
    CSearchFileDateDlg m_date;
    CSearchFileSizeDlg m_size;
    CSearchOtherParamDlg m_other;
    std::array<CSearchPanelDlg*, kPanelCount> m_order{};
    std::array<int, kPanelCount> m_states{};
    CFileNode* m_current;
    CFileSystemNode* m_root;
    SearchFileResult* m_result;
    std::string m_searchName;
    CButtonPlus m_close;
    QFont m_titleFont;
    QImage m_background;
    QImage m_titleImage;
    std::function<void(const SearchFileParam&)> m_spy;
};

// The search name must match [^\x5c/:"<>|]+ as a whole.
bool IsValidSearchName(const std::string& name);
