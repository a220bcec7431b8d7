// The scan-partition pages' shared steps: hand-over, scan-state sections, Back, Reset and the checks of Next.
#include "wizard/CScanPartitionControllerBase.h"

#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WinTypes.h"
#include "storage/device/DeviceListItem.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/ICompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/ILostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/RecoveryLog.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/scanstate/StateRuns.h"

// Takes a deep scan's results from hand-over to built file trees for both scan-partition pages.
// TakeOverScan and LoadState each start with Reset, fill m_results and end in ShowCandidates,
// which logs the candidates and fills the page's grid. GoNext checks the ticks in that grid and
// builds the trees from the same results. Since the grid refers to the candidates, it must be
// emptied before m_results is released. Texts, limits and devices come from m_mode and the virtual
// methods of the derived controller.
template <class Interface>
CScanPartitionControllerBase<Interface>::~CScanPartitionControllerBase() {
    m_page = nullptr;
    m_results.Release();
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::Tell(int stringId) {
    // Without a page there is no message box to use, and the text is dropped.
    if (m_page != nullptr)
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::Activate() {
    velta::scanstate::SaveCurrentMode(this);
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(m_mode.page);
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::GoBack() {
    if (m_page == nullptr) return;
    const int answer = ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, m_page->MessageBox(), nullptr,
                                      velta::ui::LoadStr(m_mode.goBackQuestion), 0);
    if (answer == velta::ui::IDOK) this->ResetThenBack();
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::Reset() {
    // The grid points into the candidates: it goes first.
    if (m_page != nullptr) {
        m_page->Grid().RemoveAllPartitions();
        m_page->ShowDeviceLayout(static_cast<const DeviceListItem*>(nullptr));  // either kind of null clears it
    }
    m_results.Release();
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::ShowAdvancedSettings() {
    RunAdvancedSettings(m_page, false, false);
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::ShowCandidates() {
    const CandidateList& candidates = m_results.candidates;
    // The log comes before the page check, so the candidates are logged even when no page is set.
    LogSearchedPartitions(std::vector<const CSearchedPartitionInfo*>(candidates.begin(), candidates.end()));
    if (m_page == nullptr) return;
    ShowScannedDevice(*m_page);
    m_page->FillPartitionList(m_results.candidates, m_mode.preCheckLimit);
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::TakeOverScan(CandidateList& candidates, SearchControllerList& searchers,
                                                           CRawFileInfoList* hits, size_t maxCandidates) {
    // The rows of the previous scan must leave the grid before TakeOver replaces the candidates
    // they point to.
    Reset();
    m_results.TakeOver(candidates, searchers, hits, maxCandidates);
    ShowCandidates();
    // The results stay on the page when their save fails; the user is told why they will not be offered later.
    std::string reason;
    if (!velta::scanstate::SaveRecoveryStates(this, nullptr, &reason)) {
        // In delete mode a failed save is not reported.
        if (GetRecoveryMode() != kModeDelete) TellStateSaveFailed(reason);
    } else if (GetRecoveryMode() != kModeDelete && m_firstArchive.exchange(false)) {
        // Reached only after a successful save. exchange returns true just once, so later scans
        // are not archived; a failed save does not reach it and leaves the flag for the next
        // hand-over.
        velta::scanstate::ArchiveTempStateFile(this);
    }
}

template <class Interface>
bool CScanPartitionControllerBase<Interface>::SaveState(IRSData* file, IDIRBuildCallback*) {
    m_results.Save(file);
    return true;
}

template <class Interface>
bool CScanPartitionControllerBase<Interface>::LoadState(IRSData* file, IDIRBuildCallback*) {
    // The earlier results are dropped before the load is tried, so they are gone even when it
    // fails.
    Reset();
    // A chain that did not restore the device entry has nothing to bind the searchers to.
    if (!m_results.Load(file, StateDevice())) return false;
    // The loaded results are shown directly and not through TakeOverScan, so they are not saved or
    // archived again.
    ShowCandidates();
    return true;
}

template <class Interface>
void CScanPartitionControllerBase<Interface>::GoNext() {
    if (m_page == nullptr) return;
    if (m_results.candidates.empty()) {
        if (m_mode.noCandidatesText != 0) Tell(m_mode.noCandidatesText);
        return;
    }
    const int ticked = m_page->Grid().GetCheckedCount();
    // Next needs from 1 to kMaxTickedPartitions ticks; none and too many each have their own text.
    if (ticked == 0 || ticked > kMaxTickedPartitions) {
        Tell(ticked == 0 ? m_mode.noTickText : m_mode.tooManyTicksText);
        return;
    }
    IStorageDevice* device = nullptr;
    if (!TreeDevice(device)) return;
    FileTreeHandle<CFileSystemNode> root;
    const TreeBuildOutcome outcome = m_results.BuildTickedTrees(*m_page, device, m_mode.windowPerTree, root);
    // The trees read before the device went are shown, after the user is told why they are not whole; "no files
    // found" would not say why.
    const bool gone = outcome != TreeBuildOutcome::Cancelled && ShowDeviceGoneMessage(device);
    switch (outcome) {
    // The tree's handle is moved, so root must not be used after this call.
    case TreeBuildOutcome::Built: ShowTreeOnFilePage(this, std::move(root)); break;
    case TreeBuildOutcome::Empty:
        if (!gone) TellNoFilesFound(*m_page);
        break;
    case TreeBuildOutcome::Cancelled: break;
    }
}

// The member definitions are in this source file, so both interfaces are instantiated here; a
// controller with a further interface needs its own line or it will not link.
template class CScanPartitionControllerBase<ICompleteRecoveryScanPartitionDeviceSelectController>;
template class CScanPartitionControllerBase<ILostRecoveryScanPartitionDeviceSelectController>;
