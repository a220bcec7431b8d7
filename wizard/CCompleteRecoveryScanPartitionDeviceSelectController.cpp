// The deep scan's candidates on page 5: hand-over, scan-state sections, and the tree builds of the ticked rows.
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"

#include <QApplication>
#include <QCursor>

#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WinTypes.h"
#include "storage/device/DeviceListItem.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/CFileSelectController.h"
#include "wizard/DeepScanRuns.h"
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
    m_results.Release();
}

void CCompleteRecoveryScanPartitionDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, false, false); }

IStorageDevice* CCompleteRecoveryScanPartitionDeviceSelectController::SelectedDeviceOfEntry() {
    const SelectedDevice selected = GetSelectedDevice();
    if (selected.kind != kSelectedDeviceItem || selected.object == nullptr) return nullptr;
    return static_cast<DeviceListItem*>(selected.object)->device;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::ShowCandidates() {
    const CandidateList& candidates = m_results.candidates;
    LogSearchedPartitions(std::vector<const CSearchedPartitionInfo*>(candidates.begin(), candidates.end()));
    if (m_page == nullptr) return;
    const SelectedDevice selected = GetSelectedDevice();
    m_page->ShowDeviceLayout(selected.kind == kSelectedDeviceItem ? static_cast<const DeviceListItem*>(selected.object)
                                                                  : nullptr);
    m_page->FillPartitionList(m_results.candidates, 1);
}

void CCompleteRecoveryScanPartitionDeviceSelectController::SetFoundPartitions(CandidateList& candidates,
                                                                             SearchControllerList& searchers,
                                                                             CRawFileInfoList* hits) {
    WaitCursor wait;
    Reset();
    m_results.TakeOver(candidates, searchers, hits, SIZE_MAX);
    ShowCandidates();
    if (velta::scanstate::SaveRecoveryStates(this, nullptr) && GetRecoveryMode() != kModeDelete &&
        FirstArchive().exchange(false)) {
        velta::scanstate::ArchiveTempStateFile(this);
    }
}

bool CCompleteRecoveryScanPartitionDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    m_results.Save(file);
    return true;
}

bool CCompleteRecoveryScanPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    Reset();
    // A chain that did not restore the device entry has nothing to bind the searchers to.
    if (!m_results.Load(file, SelectedDeviceOfEntry())) return false;
    ShowCandidates();
    return true;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    if (m_results.candidates.empty()) {
        Tell(m_page, kStrChooseDevice);
        return;
    }
    const int ticked = m_page->Grid().GetCheckedCount();
    if (ticked == 0 || ticked > kMaxTickedPartitions) {
        Tell(m_page, ticked == 0 ? kStrChoosePartition : kStrSelectEachPartition);
        return;
    }
    CFileSystemNode* root = nullptr;
    switch (m_results.BuildTickedTrees(*m_page, SelectedDeviceOfEntry(), false, root)) {
    case TreeBuildOutcome::Built: ShowTreeOnFilePage(this, root); break;
    case TreeBuildOutcome::Empty: Tell(m_page, kStrNoFilesFound); break;
    case TreeBuildOutcome::Cancelled: break;
    }
}
