// The right pane of the file browser: the files of the chosen folder (or a search's results) in a report list
// with boxes or as thumbnails, the View, Select, Deselect and State buttons, sorting and the context menu.
#pragma once

#include <QMenu>
#include <QPersistentModelIndex>
#include <QWidget>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "views/browser/CBreviaryImageListCtrl.h"
#include "views/browser/CListCtrlPlus.h"
#include "views/browser/CThumbnailLoader.h"
#include "views/browser/FileListModel.h"
#include "views/filters/CategoryFilter.h"

class CFileNode;
class CFileSystemNode;
class CFileTreeCtrl;
class IStorageDevice;

class CFileListCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListId = 1314;
    static constexpr int kViewButton = 1000;
    static constexpr int kSelectButton = 1001;
    static constexpr int kDeselectButton = 1002;
    static constexpr int kStateButton = 1003;
    static constexpr int kViewList = 1010;
    static constexpr int kViewThumbnail = 1011;
    static constexpr int kPreviewCommand = 1207;
    static constexpr int kMenuProperties = 5001;
    static constexpr int kMenuPreview = 5002;
    static constexpr int kMenuRecover = 5003;
    static constexpr int kMenuLocate = 5004;
    static constexpr size_t kReservedRows = 3000;

    explicit CFileListCtrl(QWidget* parent = nullptr);
    // Stops the thumbnail loader first: it may not outlive the views it redraws.
    ~CFileListCtrl() override;

    void SetTree(CFileTreeCtrl* tree) { m_tree = tree; }
    CFileTreeCtrl* Tree() const { return m_tree; }
    void SetDevice(IStorageDevice* device);
    IStorageDevice* Device() const { return m_device; }
    void SetCategoryFilter(const CategoryFilter& flags) { m_flags = flags; }
    const CategoryFilter& GetCategoryFilter() const { return m_flags; }
    // The search-results list has no thumbnails and offers "Locate in the main list".
    void EnableThumbnails(bool on) { m_thumbnailsEnabled = on; }
    bool ThumbnailsEnabled() const { return m_thumbnailsEnabled; }

    void CreateViewButton();
    void CreateSelectButton();
    void CreateDeselectButton();
    void CreateStateButton();
    // 0 View, 1 Select, 2 Deselect, 3 State; any other value View.
    void DisableButton(int which);
    CButtonPlus* Button(int id);

    // The folder's files that pass the category flags, item 0 selected; a node that is not a folder is ignored.
    void ShowDirectory(CFileSystemNode* root, CFileNode* folder, const QModelIndex& treeItem = {});
    // A given list (search results), unfiltered; no tree item.
    void ShowFileList(CFileSystemNode* root, const std::vector<CFileNode*>& files);
    void ClearList();
    // Ticks or unticks every listed file, then folder states and statistics are recomputed once.
    void CheckAllFiles(bool check);
    void ToggleFileCheck(CFileNode* node);
    // Selects the node, showing its folder first when it is not listed; false when it cannot be shown.
    bool SelectFileNode(CFileNode* node);
    int GetSelectedIndex() const;
    CFileNode* GetNodeAt(int index) const;
    const std::vector<CFileNode*>& ShownNodes() const { return m_nodes; }
    CFileNode* ShownFolder() const { return m_folder; }
    CFileSystemNode* RootNode() const { return m_root; }
    int Mode() const { return m_mode; }

    // Buttons and menu commands; true when handled.
    bool OnCommand(int id);
    void SortShownNodes(int column, bool descending);
    void ShowContextMenu(const QPoint& globalPos);
    // The view shown now: the report list in mode 1, the thumbnail view in mode 2.
    QAbstractItemView* VisibleView();
    void RefreshView();
    CListCtrlPlus& List() { return m_list; }
    CBreviaryImageListCtrl& Thumbnails() { return m_thumbs; }
    CThumbnailLoader& Loader() { return m_loader; }
    // Queues thumbnails for the rows first to last while the thumbnail view is shown.
    void OnThumbnailCacheHint(int first, int last);
    FileListModel& Model() { return m_model; }
    QMenu& ViewMenu() { return m_viewMenu; }
    // The entries of the context menu as it would open now.
    std::vector<int> ContextMenuCommands() const;

signals:
    // Check marks or the selection changed: the page recounts its totals.
    void checksChanged();
    // A command for the page: preview (1207), and the context menu's 5001 to 5004.
    void commandForPage(int id);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void MakeButton(int id, int firstBitmap, int x, int tooltip);
    void FillViews();
    void OnViewList();
    void OnViewThumbnail();
    void RefreshTree();
    void RecomputeFileSystemTotals();

    std::vector<CFileNode*> m_nodes;
    FileListModel m_model;
    CListCtrlPlus m_list;
    CThumbnailLoader m_loader;
    CBreviaryImageListCtrl m_thumbs;
    CFileSystemNode* m_root = nullptr;
    CFileNode* m_folder = nullptr;
    QPersistentModelIndex m_treeItem;
    CFileTreeCtrl* m_tree = nullptr;
    IStorageDevice* m_device = nullptr;
    QAction* m_listAction = nullptr;
    QAction* m_thumbnailAction = nullptr;
    CategoryFilter m_flags;
    int m_mode = 1;
    bool m_thumbnailsEnabled = true;
    QMenu m_viewMenu;
    CButtonPlus m_buttons[4];
};
