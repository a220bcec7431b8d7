// The scan-partition controllers' results: ownership, scan-state sections and the tree builds.
#include "wizard/CScanPartitionResults.h"

#include <memory>

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "platform/Log.h"
#include "platform/WorkerJob.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/UiThread.h"
#include "storage/device/IStorageDevice.h"
#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/DeepScanRuns.h"

namespace {

// One tree-build progress window, shown with the main window locked while it lives.
class TreeWindow {
public:
    // Owns what a partition scan produced: TakeOver accepts the objects, Save and Load pass them
    // through a scan-state file, and BuildTickedTrees turns ticked candidates into directory
    // trees. TakeOver and Load both start with Release, so the results of two scans are not mixed.
    // Each tree is built as a worker job behind a progress window, which keeps the main window
    // locked and is asked for a cancel after every tree.
    TreeWindow() : m_callback(&m_dialog) { m_created = m_dialog.Create(); if (m_created) m_dialog.show(); }
    ~TreeWindow() { m_dialog.EndDialog(0); }
    bool Created() const { return m_created; }
    bool Cancelled() { return m_dialog.Poll() == kCallbackCancelled; }
    IDIRBuildCallback* Callback() { return &m_callback; }

private:
    // Members are destroyed in reverse order, so the main window is unlocked only after the dialog
    // is gone. The callback points at the dialog and therefore has to be declared after it.
    velta::ui::MainWindowLock m_lock;
    CBuildDirectoryDlg m_dialog;
    CDIRBuildCallback m_callback;
    bool m_created = false;
};

}  // namespace

void CScanPartitionResults::Release() {
    DeleteOwnedListObjects(candidates);
    DeleteOwnedListObjects(searchers);
    delete hits;
    // Cleared so that a later Release, at the latest the destructor's, does not delete the hits
    // twice.
    hits = nullptr;
}

void CScanPartitionResults::TakeOver(CandidateList& newCandidates, SearchControllerList& newSearchers,
                                     CRawFileInfoList* newHits, size_t maxCandidates) {
    Release();
    searchers.swap(newSearchers);
    newSearchers.clear();
    for (size_t i = 0; i < newCandidates.size(); ++i) {
        // List order decides which candidates stay: with maxCandidates 2 and three candidates,
        // indexes 0 and 1 are kept and index 2 is deleted.
        if (i < maxCandidates) candidates.push_back(newCandidates[i]);
        else delete newCandidates[i];
    }
    newCandidates.clear();
    hits = newHits;
}

void CScanPartitionResults::Save(IRSData* file) {
    SaveControllerList(searchers, file);
    if (file->OpenSection(&kRawHitSection)) {
        // Without hits an empty list is written, so the section has the same form either way.
        CRawFileInfoList none;
        SaveRawFileInfoList(hits != nullptr ? hits : &none, file);
        file->CloseSection();
    }
    SavePartitionInfoList(file, candidates);
}

bool CScanPartitionResults::Load(IRSData* file, IStorageDevice* device) {
    Release();
    // The previous results are already gone here, so a failed load does not bring them back.
    if (device == nullptr || !LoadControllerList(searchers, file)) return false;
    hits = LoadRawFileInfoList(file);
    // The searchers are given the same hit list that this object owns and deletes.
    SetRawFileInfoListForAll(searchers, hits);
    for (IFileSystemSearchController* s : searchers) s->SetDevice(device);
    if (!LoadPartitionInfoList(candidates, file)) {
        Release();
        return false;
    }
    return true;
}

TreeBuildOutcome CScanPartitionResults::BuildTickedTrees(CScanPartitionDeviceSelectPage& page, IStorageDevice* device,
                                                         bool windowPerTree,
                                                         FileTreeHandle<CFileSystemNode>& out) {
    // Emptied first, so every outcome but Built leaves the caller with an empty handle.
    out.reset();
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    if (root == nullptr || device == nullptr) return TreeBuildOutcome::Empty;
    std::unique_ptr<TreeWindow> shared;
    if (!windowPerTree) {
        shared = std::make_unique<TreeWindow>();
        if (!shared->Created()) return TreeBuildOutcome::Empty;
    }
    int handled = 0;
    for (int row = 0; row < page.GetFoundPartitionCount(); ++row) {
        CSearchedPartitionInfo* candidate = page.GetFoundPartition(row);
        // The page's rows supply the candidates, while the searchers come from this object, so the
        // page must have been filled from these results.
        if (!page.Grid().IsPartitionChecked(row) || candidate == nullptr) continue;
        // A device that went away has no further tree to give.
        if (device->GoneAtSector()) break;
        LogInfo("Building directory tree on partition %d", row);
        std::unique_ptr<TreeWindow> own;
        if (windowPerTree) own = std::make_unique<TreeWindow>();
        TreeWindow& window = windowPerTree ? *own : *shared;
        FileTreeHandle<CFileNode> tree;
        // Counts ticked rows, not grid rows: ticks on rows 1 and 3 give indexes 0 and 1.
        const int index = handled++;
        // The lambda writes to locals by reference, so it relies on RunJob returning only when the
        // work is done.
        velta::RunJob(velta::ui::WaitForWorker, [&] {
            tree = BuildFileTreeByFsType(searchers, candidate, device, index, window.Callback());
        });
        // Joined before the cancel check, so on a cancel the root's handle frees this tree with
        // the others.
        if (tree != nullptr) root->AddChild(tree.release());
        if (window.Cancelled()) return TreeBuildOutcome::Cancelled;
    }
    // Done once, after the last child has joined.
    root->RecomputeStatistics();
    if (!HasChildren(root.get())) return TreeBuildOutcome::Empty;
    out = std::move(root);
    return TreeBuildOutcome::Built;
}
