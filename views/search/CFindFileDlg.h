// The "Find file by name" dialog: each Find Next selects the next file whose name matches, first in the file list
// after its selected item, then in the folders of the tree that follow the selected one, wrapping round, until
// the search reaches the file where the series began.
#pragma once

#include <QFont>
#include <QImage>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterSimpleButtonPlus.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg250FindFile.h"

class CFileListCtrl;
class CFileNameMatcher;
class CFileNode;
class CFileSystemNode;

class CFindFileDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::find_file::kId;
    static constexpr int kName = velta::res::find_file::kName;
    static constexpr int kMatchCase = velta::res::find_file::kMatchCase;
    static constexpr int kWholeWord = velta::res::find_file::kWholeWord;
    static constexpr int kFindNext = velta::res::find_file::kFindNext;
    static constexpr int kClose = velta::res::find_file::kClose;
    static constexpr int kTitle = velta::res::find_file::kTitle;
    static constexpr int kHelpTopic = 23;
    static constexpr size_t kMaxName = 256;

    // Answers of the searches.
    static constexpr int kNothingFound = 1;
    static constexpr int kBackAtStart = 2;
    static constexpr int kFound = 4;

    CFindFileDlg(CFileSystemNode* root, CFileListCtrl* list);

    int m_matchCase = 0;
    int m_wholeWord = 0;
    std::string m_name;

    CFileNode* StartNode() const { return m_startNode; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;
    void OnEraseBackground(QPainter& painter) override;
    bool PreTranslateKey(QKeyEvent* event) override;

private:
    void OnFindNext();
    int FindNext(const CFileNameMatcher& matcher);
    int FindInList(const CFileNameMatcher& matcher, bool skipCurrent);
    CFileNode* GetStartNode() const;
    // The standard box with the information icon, then the end of the dialog.
    void Finish(int textId);

    CFileSystemNode* m_root;
    CFileListCtrl* m_list;
    std::string m_lastName;
    int m_lastMatchCase = 0;
    int m_lastWholeWord = 0;
    CFileNode* m_startNode = nullptr;
    int m_searched = 0;
    CTextCenterSimpleButtonPlus m_findNext;
    CTextCenterSimpleButtonPlus m_closeButton;
    CButtonPlus m_caption;
    QFont m_titleFont;
    QImage m_background;
    QImage m_titleImage;
};

// The text must be a whole match of [^\x5c/:"<>|]* (no \ / : " < > |).
bool IsValidFindText(const std::string& text);
