// The left pane of the file browser: the folder tree of a found-file tree with tri-state boxes.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

#include "platform/WorkerJob.h"

#include "views/browser/CTreeCtrlPlus.h"
#include "views/browser/FileTreeModel.h"

class CFileListCtrl;
class CFileNode;
class CFileSystemNode;

class CFileTreeCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTreeId = 1314;
    static constexpr int kMenuProperties = 32776;

    explicit CFileTreeCtrl(QWidget* parent = nullptr);

    void SetFileList(CFileListCtrl* list) { m_list = list; }
    CFileListCtrl* FileList() const { return m_list; }
    void SetCategoryFilter(const CategoryFilter& flags) { m_flags = flags; }
    const CategoryFilter& GetCategoryFilter() const { return m_flags; }

    // Shows the root's folders: the first partition selected (which fills the list) and, when it is the only
    // one, expanded.
    void SetRootNode(CFileSystemNode* root);
    CFileSystemNode* RootNode() const { return m_model.RootNode(); }

    // Ticks or unticks the folder and everything below it on a worker behind the wait box. A second request
    // while one runs is ignored.
    void ToggleItemCheck(const QModelIndex& item);
    void RefreshAllCheckImages();
    bool IsToggling() const { return m_toggling; }
    // How the tick job runs; the user-interface thread's wait for a worker unless a test sets another.
    void SetJobRunner(velta::JobRunner runner) { m_runner = std::move(runner); }

    CTreeCtrlPlus& Tree() { return m_tree; }
    FileTreeModel& Model() { return m_model; }
    CFileNode* SelectedNode() const;
    // The right-click menu of the selected folder: "Properties" (32776), a command for the page.
    void ShowContextMenu(const QPoint& globalPos);

signals:
    // Check marks changed: the page recounts its totals.
    void checksChanged();
    void commandForPage(int id);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnCurrentChanged(const QModelIndex& current);

    FileTreeModel m_model;
    CTreeCtrlPlus m_tree;
    CFileListCtrl* m_list = nullptr;
    CategoryFilter m_flags;
    bool m_toggling = false;
    velta::JobRunner m_runner;
};
