// Wizard page 7: the found files in a tree and a list, the thirteen category boxes, the totals, and the buttons
// that tick files and change the list's view.
#pragma once

#include <QCheckBox>
#include <QFont>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTabCtrlPlus.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "engine/model/CFileNode.h"
#include "views/platform/TempFiles.h"
#include "wizard/CWizardPage.h"
#include "wizard/FileCategoryBoxes.h"

class CFileSelectController;
class CFileSelectCtrlContainer;
class CFileListCtrl;
class CFileNode;
class CFileSystemNode;

class CFileSelectPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTabStrip = 1314;
    static constexpr int kFindFile = 1205;
    static constexpr int kSearch = 1206;
    static constexpr int kPreview = 1207;
    static constexpr int kThumbnail = 1227;
    static constexpr int kSelectAll = 1228;
    static constexpr int kDeselectAll = 1229;
    static constexpr int kState = 1230;
    static constexpr int kMenuFileProperties = 5001;
    static constexpr int kMenuPreview = 5002;
    static constexpr int kMenuRecover = 5003;
    static constexpr int kMenuLocate = 5004;
    static constexpr int kFolderProperties = 32776;

    explicit CFileSelectPage(QWidget* parent = nullptr);
    ~CFileSelectPage() override;

    void SetController(CFileSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override;
    int GetHelpTopicId() override { return 23; }
    void LayoutChildren(int width, int height) override;
    void PaintBackground(QPainter& painter) override;

    // The page owns the root from here until ClearTrees.
    void ShowTree(FileTreeHandle<CFileSystemNode> root);
    void ClearTrees();
    void StoreCategoryFlags();
    void LoadCategoryFlags();
    // The free space of the target's file system against what the ticked files take there (each in whole blocks,
    // a block for each folder; SetBytesToWrite when the target cannot say); false, with the message, when they do
    // not fit.
    bool CheckFreeSpace(const std::string& targetPath);
    void SetBytesToWrite(uint64_t bytes) { m_bytesToWrite = bytes; }
    // The result of the last recovery, from the controller's counts and folders.
    void ShowSaveDialog();
    // The first selected file of the current tab's list, or null.
    CFileNode* SelectedFileNode();
    // The list menu's Recover: the selected file to a path of the user's choice.
    void OnRecoverFile();

    CFileSystemNode* Root() const { return m_root.get(); }
    CFileSelectCtrlContainer& Browser() { return *m_container; }
    CFileListCtrl& FileList();
    CFileListCtrl& SearchList() { return *m_searchList; }
    CTabCtrlPlus& Tabs() { return m_tabs; }
    CNewFileSaveDlg& SaveDialog() { return m_saveDialog; }
    CMessageBoxDlg& MessageBox() { return m_messageBox; }
    const FileCategoryBoxes& Boxes() const { return m_boxes; }
    QCheckBox& Box(int id) { return m_checkBoxes[static_cast<size_t>(FileCategoryBoxes::Index(id))]; }
    CButtonPlus* Button(int id) const;
    const std::string& TotalText() const { return m_totalText; }
    const std::string& SelectionText() const { return m_selectionText; }
    // Where the totals are painted.
    QRect TotalTextRect() const;
    QRect SelectionTextRect() const;

protected:
    bool OnCommand(int id) override;

private:
    void ApplyCategoryFilter();
    void RecountTotals();
    void SetTotalsFromRoot();
    void SyncBoxes();
    void OnThumbnail();
    void OnFindFile();
    void OnSearch();
    void OnLocate();
    // The preview of the selected file of the current tab's list; refusals shown by CanPreview.
    void OnPreview();
    void OpenInOfficeViewer(const velta::views::ShownFile& shown, const std::string& name, bool skipCheck);
    bool CanPreview(CFileNode* node);
    void ShowProperties(const CFileNode* node);

    CTabCtrlPlus m_tabs;
    std::array<std::unique_ptr<CButtonPlus>, 7> m_buttons;
    std::array<QCheckBox, kCategoryBoxCount> m_checkBoxes;
    CFileSelectCtrlContainer* m_container = nullptr;
    CFileListCtrl* m_searchList = nullptr;
    CFileSelectController* m_controller = nullptr;
    FileTreeHandle<CFileSystemNode> m_root;
    QFont m_totalsFont;
    std::string m_totalText;
    std::string m_selectionText;
    FileCategoryBoxes m_boxes;
    CMessageBoxDlg m_messageBox;
    std::string m_targetPath;
    uint64_t m_freeBytes = 0;  // free to the user on the target's file system at the last check
    uint64_t m_bytesToWrite = 0;
    CNewFileSaveDlg m_saveDialog;
    bool m_previewing = false;
};
