// The deep scan's shared steps over the engine, each behind its progress window on a worker.
#include "wizard/DeepScanRuns.h"

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CIntelligentSearchingDialog.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/scanstate/searchers/DeepScanSearchers.h"
#include "engine/search/CandidateRanking.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/UiThread.h"
#include "raw/RawTreeContext.h"
#include "storage/device/IStorageDevice.h"
#include "wizard/CFileSelectController.h"

bool FatSearchAllowed(uint64_t sectors, bool usb) { return sectors <= (usb ? kFatMaxSectorsUsb : kFatMaxSectors); }

void CreateFileSystemSearchControllers(SearchControllerList& list, bool fatAllowed) {
    DeepScanSearcherChoice choice;
    choice.rawOnly = GetScanSettings()->rawOnly != 0;
    choice.fatAllowed = fatAllowed;
    AddDeepScanSearchers(list, choice);
}

void RunIntelligentSearchWithProgress(IStorageDevice* device, SearchControllerList& searchers, CandidateList& out) {
    if (device == nullptr) return;
    CIntelligentSearchController search;
    search.SetDevice(device);
    for (IFileSystemSearchController* s : searchers) search.AddController(s);
    searchers.clear();
    {
        CIntelligentSearchingDialog dialog;
        dialog.Run(&search);
        dialog.DestroyWindow();
    }
    // What was found before the device went is shown all the same, after the user is told.
    ShowDeviceGoneMessage(device);
    // The pass deletes a searcher whose Prepare failed; the ones left are the caller's again.
    searchers = std::move(search.controllers);
    search.controllers.clear();
    CollectRankedCandidates(searchers, device->GetTotalSectors(), out);
}

void BuildRawFileTree(CFileSystemNode* root, CRawFileInfoList* hits, IStorageDevice* device) {
    if (root == nullptr || hits == nullptr) return;
    RawTreeContext context;
    FileTreeHandle<CFileNode> raw;
    {
        CBuildDirectoryDlg dialog;
        CDIRBuildCallback callback(&dialog);
        velta::ui::MainWindowLock lock;
        dialog.Create();
        dialog.show();
        raw = StartRAWTreeBuild(&callback, nullptr, &context, device, &hits->iterator, 1, velta::ui::WaitForWorker);
        dialog.EndDialog(0);
    }
    // A "Raw Files" folder without a file is no result.
    if (raw != nullptr && raw->GetFirstChild() == nullptr) raw.reset();
    if (raw != nullptr) root->AddChild(raw.release());
}

bool HasChildren(const CFileSystemNode* root) { return root != nullptr && root->GetFirstChild() != nullptr; }

void ShowTreeOnFilePage(IWizardPageController* previous, FileTreeHandle<CFileSystemNode> root) {
    CFileSelectController* files = CFileSelectController::GetInstance();
    files->SetPrevious(previous);
    files->ShowFileTree(std::move(root));
    files->Activate();
}
