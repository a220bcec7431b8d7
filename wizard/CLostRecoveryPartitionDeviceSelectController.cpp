// Wizard page 4's controller: the found partitions as rows, their scan-state section, and the deep scan inside the
// chosen one (or over the whole disk) whose candidates go to page 6 or whose RAW tree goes to the file page.
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "platform/Log.h"
#include "platform/ui/Resources.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/DiskListItem.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/RecoveryLog.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/scanstate/StateRuns.h"

namespace {

// Owns the found partitions, while the page rows and m_chosenPartition only borrow them.
// SetLostPartitions and LoadState both replace the old list and pass the new one through
// ListFoundPartitions. GoNext scans the selected partition or the whole disk, and both ways end in
// ScanDevice, where candidates go to the next controller and, failing those, the raw hits become a
// file tree. The disk is looked up through the predecessor, so SetPrevious must come before any
// load or scan.
void Tell(CLostRecoveryPartitionDeviceSelectPage* page, int stringId) {
    if (page != nullptr)
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

// strnlen keeps the read inside the array even if the label fills it without a terminator. "C :
// Data " loses its trailing space before the dash and file system name are added.
std::string RowName(const FoundPartition& p) {
    std::string label(p.label, strnlen(p.label, sizeof p.label));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label + " - " + GetFileSystemName(static_cast<int>(p.fileSystemType));
}

}  // namespace

CLostRecoveryPartitionDeviceSelectController* CLostRecoveryPartitionDeviceSelectController::GetInstance() {
    static CLostRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

// With m_page cleared, Reset skips the row removal. This static object is destroyed at program
// exit, when the page may already be gone.
CLostRecoveryPartitionDeviceSelectController::~CLostRecoveryPartitionDeviceSelectController() {
    m_page = nullptr;
    Reset();
}

int CLostRecoveryPartitionDeviceSelectController::GetRecoveryMode() {
    return GetPrevious() != nullptr ? ForwardRecoveryMode() : kModeNone;
}

// A chosen partition takes precedence over the predecessor's disk. RunFullDiskSearch clears the
// choice, so the disk is reported during a whole-disk scan.
SelectedDevice CLostRecoveryPartitionDeviceSelectController::GetSelectedDevice() {
    if (m_chosenPartition != nullptr) return {kSelectedFoundPartition, m_chosenPartition};
    return ForwardSelectedDevice();
}

// The kind is tested before the cast because page 3 pairs kSelectedDisk with a DiskListItem; any
// other kind gives null.
DiskListItem* CLostRecoveryPartitionDeviceSelectController::DiskEntry() {
    const SelectedDevice disk = ForwardSelectedDevice();
    return disk.kind == kSelectedDisk ? static_cast<DiskListItem*>(disk.object) : nullptr;
}

// An empty list leaves nothing to choose from, so the whole disk is scanned at once. Going back to
// this page with an empty list would start that scan again, which is why ScanDevice then passes
// the predecessor on instead.
void CLostRecoveryPartitionDeviceSelectController::Activate() {
    if (m_foundPartitions.empty()) {
        RunFullDiskSearch();
        return;
    }
    velta::scanstate::SaveCurrentMode(this);
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageLostPartitionSelect);
}

// The check box and m_fullScan are separate, and GoNext reads only the flag, so both are cleared
// together.
void CLostRecoveryPartitionDeviceSelectController::UncheckFullScan() {
    if (m_page != nullptr) m_page->SetFullScanChecked(false);
    SetFullScan(false);
}

void CLostRecoveryPartitionDeviceSelectController::GoHome() {
    Reset();
    if (GetPrevious() != nullptr) GetPrevious()->GoHome();
    UncheckFullScan();
}

void CLostRecoveryPartitionDeviceSelectController::GoBack() {
    Reset();
    if (GetPrevious() != nullptr) GetPrevious()->Activate();
    UncheckFullScan();
}

void CLostRecoveryPartitionDeviceSelectController::GoNext() {
    if (m_fullScan) RunFullDiskSearch();
    else BuildTreeOnSelectedPartition();
}

void CLostRecoveryPartitionDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    m_chosenPartition = nullptr;
    m_foundPartitions.clear();
}

void CLostRecoveryPartitionDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, true, true); }

void CLostRecoveryPartitionDeviceSelectController::LogFoundPartitions() {
    std::vector<const FoundPartition*> list;
    for (const FoundPartitionPtr& p : m_foundPartitions) list.push_back(p.get());
    LogLostPartitions(list);
}

void CLostRecoveryPartitionDeviceSelectController::FillLostPartitionRows() {
    if (m_page == nullptr) return;
    // Old rows go first so that filling again does not list a partition twice.
    m_page->DeviceView().RemoveAllRows();
    for (const FoundPartitionPtr& p : m_foundPartitions)
        m_page->DeviceView().AddDeviceRow({kDeviceIconLostPartition, RowName(*p), p->sectors, "", p.get()});
}

// The walks find the cylinder starts first and the 1 MiB boundaries after them, and the disk's own volumes come
// before both: the list goes by start sector, as the partitions lie on the disk.
void CLostRecoveryPartitionDeviceSelectController::ListFoundPartitions() {
    // Equal starts keep their order of arrival: a search hit at 4096, then a volume and a hit both
    // at 2048, become volume, hit, 4096. Only the owning pointers move, so m_chosenPartition stays
    // valid. No pointer in the list may be null.
    std::stable_sort(m_foundPartitions.begin(), m_foundPartitions.end(),
                     [](const FoundPartitionPtr& a, const FoundPartitionPtr& b) { return a->start < b->start; });
    LogFoundPartitions();
    FillLostPartitionRows();
}

// Null records are left out, as the sort and the rows dereference every pointer. Saving comes
// after the sort, so the state is written from the ordered list. False means only that the save
// failed; the partitions are listed all the same.
bool CLostRecoveryPartitionDeviceSelectController::SetLostPartitions(FoundPartitionList& list) {
    Reset();
    for (FoundPartitionPtr& p : list)
        if (p != nullptr) m_foundPartitions.push_back(std::move(p));
    // Drops the emptied pointers that the moves left in the caller's list.
    list.clear();
    ListFoundPartitions();
    std::string reason;
    if (velta::scanstate::SaveRecoveryStates(this, nullptr, &reason)) return true;
    TellStateSaveFailed(reason);
    return false;
}

bool CLostRecoveryPartitionDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    return SaveDiskPartitionList(file, m_foundPartitions, m_chosenPartition);
}

// The predecessor must have its disk entry before this runs, since the partitions are loaded
// against that disk's device.
bool CLostRecoveryPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    Reset();
    DiskListItem* disk = DiskEntry();
    if (disk == nullptr || disk->device == nullptr) return false;
    FoundPartition* selected = nullptr;
    if (!LoadDiskPartitionList(m_foundPartitions, selected, disk->device, file)) {
        // Throws away records read before the failure; the choice is still null from Reset.
        m_foundPartitions.clear();
        return false;
    }
    m_chosenPartition = selected;
    ListFoundPartitions();
    return true;
}

void CLostRecoveryPartitionDeviceSelectController::BuildTreeOnSelectedPartition() {
    if (m_page == nullptr) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    auto* record = row >= 0 ? static_cast<FoundPartition*>(m_page->DeviceView().GetRowData(row)) : nullptr;
    if (record == nullptr) {
        Tell(m_page, kStrChoosePartitionPlease);
        return;
    }
    // Set before the scan so that GetSelectedDevice reports this partition while it runs.
    m_chosenPartition = record;
    if (record->partitionDevice == nullptr) return;
    LogInfo("Building directory tree on partition %d", row);
    const DiskListItem* disk = DiskEntry();
    if (disk == nullptr || disk->device == nullptr) return;
    // An image entry's partitions are scanned as a disk's are: its device reads the imaged disk.
    SearchControllerList searchers;
    // Whether FAT is searched depends on the size and USB flag of the whole disk, not on the
    // partition. The full disk search passes true instead.
    CreateFileSystemSearchControllers(searchers, FatSearchAllowed(disk->device->GetTotalSectors(), disk->usb != 0));
    ScanDevice(record->partitionDevice, searchers);
}

void CLostRecoveryPartitionDeviceSelectController::RunFullDiskSearch() {
    // Cleared so that GetSelectedDevice falls back to the disk and not to a partition chosen
    // earlier.
    m_chosenPartition = nullptr;
    DiskListItem* disk = DiskEntry();
    if (disk == nullptr || disk->device == nullptr) return;
    LostSearchDevice line;
    line.image = disk->kind == kDiskEntryImage;
    line.usb = disk->usb != 0;
    line.description = disk->description;
    line.caption = disk->caption;
    line.imagePath = disk->imagePath;
    LogLostSearchDeviceLine(line, false);
    SearchControllerList searchers;
    CreateFileSystemSearchControllers(searchers, true);
    ScanDevice(disk->device, searchers);
}

void CLostRecoveryPartitionDeviceSelectController::ScanDevice(IStorageDevice* device, SearchControllerList& searchers) {
    auto hits = std::make_unique<CRawFileInfoList>();
    // The searchers get a plain pointer to the hit list, which must therefore outlive them.
    SetRawFileInfoListForAll(searchers, hits.get());
    CandidateList candidates;
    RunIntelligentSearchWithProgress(device, searchers, candidates);
    // Back from the next page returns here only while this page has partitions to show.
    IWizardPageController* previous = m_foundPartitions.empty() ? GetPrevious() : this;
    if (!candidates.empty()) {
        CLostRecoveryScanPartitionDeviceSelectController* scan = CLostRecoveryScanPartitionDeviceSelectController::GetInstance();
        scan->SetPrevious(previous);
        // From here the hit list is no longer owned by this method, and the searchers that point
        // to it go along in the same call. Neither is freed on this path.
        scan->SetLostScanFoundPartitions(candidates, searchers, hits.release());
        scan->Activate();
        return;
    }
    LogRecoveryMode(kLogNoPartitionRaw);
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    if (root != nullptr) {
        // The tree is built from the hits, so this must come before they are freed; the statistics
        // need the finished tree.
        BuildRawFileTree(root.get(), hits.get(), device);
        root->RecomputeStatistics();
    }
    // The searchers go before the hit list they point to. Both are freed ahead of the null test on
    // root, so a failed root leaves nothing behind.
    DeleteOwnedListObjects(searchers);
    hits.reset();
    if (root == nullptr) return;
    // A root without children means that no raw file was found either; the handle then frees the
    // root and the user stays where they are with a message.
    if (HasChildren(root.get())) {
        ShowTreeOnFilePage(previous, std::move(root));
        return;
    }
    LogRecoveryMode(kLogNoRawFiles);
    Tell(m_page, kStrCannotFindAnyFiles);
}
