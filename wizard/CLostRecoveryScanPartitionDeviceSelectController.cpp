// The lost mode's deep-scan candidates on page 6: the twin of page 5 with the lost disk as its device.
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"

#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/search/FoundPartition.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/WinTypes.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/DiskListItem.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/CFileSelectController.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/RecoveryLog.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"

namespace {
void Tell(CLostRecoveryScanPartitionDeviceSelectPage* page, int stringId) {
    if (page != nullptr)
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}
}  // namespace

CLostRecoveryScanPartitionDeviceSelectController* CLostRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CLostRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

CLostRecoveryScanPartitionDeviceSelectController::~CLostRecoveryScanPartitionDeviceSelectController() {
    m_page = nullptr;
    Reset();
}

std::atomic<bool>& CLostRecoveryScanPartitionDeviceSelectController::FirstArchive() {
    static std::atomic<bool> first{true};
    return first;
}

void CLostRecoveryScanPartitionDeviceSelectController::Activate() {
    velta::scanstate::SaveCurrentMode(this);
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageLostScanPartitionSelect);
}

void CLostRecoveryScanPartitionDeviceSelectController::GoBack() {
    if (m_page == nullptr) return;
    const int answer = ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, m_page->MessageBox(), nullptr,
                                      velta::ui::LoadStr(kStrLostGoBackToDeviceList), 0);
    if (answer == velta::ui::IDOK) ResetThenBack();
}

void CLostRecoveryScanPartitionDeviceSelectController::Reset() {
    if (m_page != nullptr) {
        m_page->Grid().RemoveAllPartitions();
        m_page->ShowDeviceLayout(static_cast<const DiskListItem*>(nullptr));
    }
    m_results.Release();
}

void CLostRecoveryScanPartitionDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, false, false); }

DiskListItem* CLostRecoveryScanPartitionDeviceSelectController::DiskEntry() {
    const SelectedDevice disk = CLostRecoveryDiskDeviceSelectController::GetInstance()->GetSelectedDevice();
    return disk.kind == kSelectedDisk ? static_cast<DiskListItem*>(disk.object) : nullptr;
}

IStorageDevice* CLostRecoveryScanPartitionDeviceSelectController::ScannedDevice() {
    const SelectedDevice selected = GetSelectedDevice();
    if (selected.kind == kSelectedFoundPartition && selected.object != nullptr)
        return static_cast<FoundPartition*>(selected.object)->partitionDevice;
    DiskListItem* disk = DiskEntry();
    return disk != nullptr ? disk->device : nullptr;
}

void CLostRecoveryScanPartitionDeviceSelectController::ShowCandidates() {
    const CandidateList& candidates = m_results.candidates;
    LogSearchedPartitions(std::vector<const CSearchedPartitionInfo*>(candidates.begin(), candidates.end()));
    if (m_page == nullptr) return;
    m_page->ShowDeviceLayout(DiskEntry());
    m_page->FillPartitionList(m_results.candidates, kMaxTickedPartitions);
}

void CLostRecoveryScanPartitionDeviceSelectController::SetLostScanFoundPartitions(CandidateList& candidates,
                                                                                 SearchControllerList& searchers,
                                                                                 CRawFileInfoList* hits) {
    Reset();
    m_results.TakeOver(candidates, searchers, hits, kMaxLostScanCandidates);
    ShowCandidates();
    if (velta::scanstate::SaveRecoveryStates(this, nullptr) && GetRecoveryMode() != kModeDelete &&
        FirstArchive().exchange(false)) {
        velta::scanstate::ArchiveTempStateFile(this);
    }
}

bool CLostRecoveryScanPartitionDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    m_results.Save(file);
    return true;
}

bool CLostRecoveryScanPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    Reset();
    DiskListItem* disk = DiskEntry();
    if (disk == nullptr || !m_results.Load(file, disk->device)) return false;
    ShowCandidates();
    return true;
}

void CLostRecoveryScanPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr || m_results.candidates.empty()) return;
    const int ticked = m_page->Grid().GetCheckedCount();
    if (ticked == 0 || ticked > kMaxTickedPartitions) {
        Tell(m_page, ticked == 0 ? kStrLostChoosePartition : kStrSelectPartitionTitle);
        return;
    }
    IStorageDevice* device = ScannedDevice();
    if (device == nullptr) return;
    CFileSystemNode* root = nullptr;
    switch (m_results.BuildTickedTrees(*m_page, device, true, root)) {
    case TreeBuildOutcome::Built: ShowTreeOnFilePage(this, root); break;
    case TreeBuildOutcome::Empty:
        velta::ui::StandardMessageBox(m_page, velta::ui::LoadStr(kStrNoFilesFound), "", velta::ui::MB_ICONINFORMATION);
        break;
    case TreeBuildOutcome::Cancelled: break;
    }
}
