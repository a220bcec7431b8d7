// The deep scan's candidates on page 5: hand-over, scan-state sections, and the tree builds of the ticked rows.
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"

#include <QApplication>
#include <QCursor>

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "platform/Log.h"
#include "platform/WorkerJob.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WinTypes.h"
#include "storage/device/DeviceListItem.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/FileTreeHandOver.h"
#include "wizard/RecoveryLog.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"

namespace {

void Tell(CCompleteRecoveryScanPartitionDeviceSelectPage* page, int stringId) {
    if (page != nullptr)
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CCompleteRecoveryScanPartitionDeviceSelectController* CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

CCompleteRecoveryScanPartitionDeviceSelectController::~CCompleteRecoveryScanPartitionDeviceSelectController() {
    m_page = nullptr;
    Reset();
}

std::atomic<bool>& CCompleteRecoveryScanPartitionDeviceSelectController::FirstArchive() {
    static std::atomic<bool> first{true};
    return first;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::Activate() {
    velta::scanstate::SaveCurrentMode(this);
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageCompleteScanPartitionSelect);
}

void CCompleteRecoveryScanPartitionDeviceSelectController::GoBack() {
    if (m_page == nullptr) return;
    const int answer = ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, m_page->MessageBox(), nullptr,
                                      velta::ui::LoadStr(kStrGoBackToDeviceList), 0);
    if (answer == velta::ui::IDOK) ResetThenBack();
}

void CCompleteRecoveryScanPartitionDeviceSelectController::Reset() {
    // The grid points into the candidates: it goes first.
    if (m_page != nullptr) {
        m_page->Grid().RemoveAllPartitions();
        m_page->ShowDeviceLayout(static_cast<const DeviceListItem*>(nullptr));
    }
    DeleteOwnedListObjects(m_candidates);
    DeleteOwnedListObjects(m_searchers);
    delete m_hits;
    m_hits = nullptr;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::ShowAdvancedSettings() { Tell(m_page, kStrNotYetAvailable); }

IStorageDevice* CCompleteRecoveryScanPartitionDeviceSelectController::SelectedDeviceOfEntry() {
    const SelectedDevice selected = GetSelectedDevice();
    if (selected.kind != kSelectedDeviceItem || selected.object == nullptr) return nullptr;
    return static_cast<DeviceListItem*>(selected.object)->device;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::ShowCandidates() {
    LogSearchedPartitions(std::vector<const CSearchedPartitionInfo*>(m_candidates.begin(), m_candidates.end()));
    if (m_page == nullptr) return;
    const SelectedDevice selected = GetSelectedDevice();
    m_page->ShowDeviceLayout(selected.kind == kSelectedDeviceItem ? static_cast<const DeviceListItem*>(selected.object)
                                                                  : nullptr);
    m_page->FillPartitionList(m_candidates, 1);
}

void CCompleteRecoveryScanPartitionDeviceSelectController::SetFoundPartitions(CandidateList& candidates,
                                                                             SearchControllerList& searchers,
                                                                             CRawFileInfoList* hits) {
    WaitCursor wait;
    Reset();
    m_searchers.insert(m_searchers.end(), searchers.begin(), searchers.end());
    searchers.clear();
    m_candidates.insert(m_candidates.end(), candidates.begin(), candidates.end());
    candidates.clear();
    m_hits = hits;
    ShowCandidates();
    if (velta::scanstate::SaveRecoveryStates(this, nullptr) && GetRecoveryMode() != kModeDelete &&
        FirstArchive().exchange(false)) {
        velta::scanstate::ArchiveTempStateFile(this);
    }
}

bool CCompleteRecoveryScanPartitionDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    SaveControllerList(m_searchers, file);
    if (file->OpenSection(&kRawHitSection)) {
        CRawFileInfoList none;
        SaveRawFileInfoList(m_hits != nullptr ? m_hits : &none, file);
        file->CloseSection();
    }
    SavePartitionInfoList(file, m_candidates);
    return true;
}

bool CCompleteRecoveryScanPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    Reset();
    // The device comes first: a chain that did not restore the device entry has nothing to bind the searchers to.
    IStorageDevice* device = SelectedDeviceOfEntry();
    if (device == nullptr) return false;
    if (!LoadControllerList(m_searchers, file)) return false;
    m_hits = LoadRawFileInfoList(file);
    SetRawFileInfoListForAll(m_searchers, m_hits);
    for (IFileSystemSearchController* s : m_searchers) s->SetDevice(device);
    if (!LoadPartitionInfoList(m_candidates, file)) {
        Reset();
        return false;
    }
    ShowCandidates();
    return true;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    if (m_candidates.empty()) {
        Tell(m_page, kStrChooseDevice);
        return;
    }
    CMultipleChoosePartitionListCtrl& grid = m_page->Grid();
    const int ticked = grid.GetCheckedCount();
    if (ticked == 0 || ticked > kMaxTickedPartitions) {
        Tell(m_page, ticked == 0 ? kStrChoosePartition : kStrSelectEachPartition);
        return;
    }
    IStorageDevice* device = SelectedDeviceOfEntry();
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    if (device == nullptr || root == nullptr) return;
    bool cancelled = false;
    {
        CBuildDirectoryDlg dialog;
        CDIRBuildCallback callback(&dialog);
        velta::ui::MainWindowLock lock;
        if (!dialog.Create()) return;
        dialog.show();
        int handled = 0;
        for (int row = 0; row < m_page->GetFoundPartitionCount() && !cancelled; ++row) {
            CSearchedPartitionInfo* candidate = m_page->GetFoundPartition(row);
            if (!grid.IsPartitionChecked(row) || candidate == nullptr) continue;
            LogInfo("Building directory tree on partition %d", row);
            CFileNode* tree = nullptr;
            const int index = handled++;
            velta::RunJob(velta::ui::WaitForWorker, [&] {
                tree = BuildFileTreeByFsType(m_searchers, candidate, device, index, &callback);
            });
            if (tree != nullptr) root->AddChild(tree);
            cancelled = dialog.Poll() == kCallbackCancelled;
        }
        dialog.EndDialog(0);
    }
    if (cancelled) return;
    root->RecomputeStatistics();
    if (!HasChildren(root.get())) {
        Tell(m_page, kStrNoFilesFound);
        return;
    }
    ShowTreeOnFilePage(this, root.release());
}
