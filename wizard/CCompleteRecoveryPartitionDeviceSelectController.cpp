// The deep-scan device list and the scan of the chosen entry: searchers by the settings, the pass behind its
// progress window, then the candidates to page 5 or a RAW tree to the file page.
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"

#include <cstdio>
#include <cstring>

#include "app/UiHelpers.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "engine/model/FileSystemType.h"
#include "views/devices/DeviceRowTexts.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/DiskImageCommands.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/CFileSelectController.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"
#include "wizard/state/DeviceMatching.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

constexpr DeviceListMode kCompleteListMode = {
    .page = kPageCompletePartitionSelect,
    .previousRecoveryText = kStrPreviousRecovery,
    .imageOpenText = kStrImageFileOpen,
    .invalidImageText = kStrInvalidImage,
    .emptyImageText = kStrImageDestroyed,
};

// A disk-image index, one cut short included, is read as the image it indexes, as the open-image wizard reads it;
// any other file as raw sectors. Null when the file does not open, or when it is an index whose slices are missing:
// its block entries are no disk to scan.
std::unique_ptr<IStorageDevice> OpenImageOrRawFile(const std::string& path) {
    auto indexed = std::make_unique<CImageFileDeviceWithDecompress>(path.c_str());
    if (indexed->IsOpen() && indexed->HasIndexLayout()) {
        if (!indexed->VerifySliceFiles()) return nullptr;
        return indexed;
    }
    auto raw = std::make_unique<CImageFileDevice>(path.c_str());
    if (!raw->Open()) return nullptr;
    return raw;
}

}  // namespace

CCompleteRecoveryPartitionDeviceSelectController* CCompleteRecoveryPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

CCompleteRecoveryPartitionDeviceSelectController::CCompleteRecoveryPartitionDeviceSelectController()
    : CDeviceListControllerBase(kCompleteListMode) {}

CCompleteRecoveryPartitionDeviceSelectController::~CCompleteRecoveryPartitionDeviceSelectController() {
    ReleaseEntries();
}

void CCompleteRecoveryPartitionDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    // Both point into the lists freed here.
    m_currentEntry = nullptr;
    m_chosenEntry = nullptr;
    m_previousRowListed = false;
    m_lists.Clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::DeleteOpenedEntries() {
    DeleteImageEntries();
    DeleteRawImageEntries();
}

void CCompleteRecoveryPartitionDeviceSelectController::DeleteRawImageEntries() {
    for (DeviceListItem* entry : m_rawImageEntries) {
        if (m_chosenEntry == entry) m_chosenEntry = nullptr;
    }
    m_rawImageEntries.clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::RefreshDeviceList() {
    if (CollectDevices()) {
        m_lists.AddWholeDiskEntries();
    }
    if (m_page == nullptr) return;
    for (DeviceListItem* item : m_lists.volumes) {
        DeviceRowInfo row = VolumeRowInfo(*item);
        if (item->driveLetter == '*') row.iconKind = item->usb ? kDeviceIconUsb : kDeviceIconVolume;
        row.itemData = item;
        m_page->DeviceView().AddDeviceRow(row);
    }
    AddImageRows();
}

void CCompleteRecoveryPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    m_chosenEntry = nullptr;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) {
        Tell(MB_INFORMATION_ICON, kStrSelectPartitionPlease);
        return;
    }
    if (auto* entry = static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row))) {
        m_chosenEntry = entry;
        if (entry->device != nullptr) ScanDeviceEntry(entry, this);
        return;
    }
    LogRecoveryMode(kLogRestoring);
    if (RestoreLastRecovery(this)) {
        LogRecoveryMode(kLogRestoreDone);
    } else {
        LogRecoveryMode(kLogRestoreFailed);
        Tell(MB_INFORMATION_ICON, kStrFailedToLoadLast);
    }
}

void CCompleteRecoveryPartitionDeviceSelectController::ScanChosenEntry(DeviceListItem* entry) {
    m_chosenEntry = entry;
    if (entry != nullptr && entry->device != nullptr) ScanDeviceEntry(entry, this);
}

DeviceListItem* CCompleteRecoveryPartitionDeviceSelectController::FindSameEntry(const DeviceListItem& item) {
    if (item.kind == kDeviceEntryImage) {
        for (DeviceListItem* entry : m_imageEntries)
            if (std::strcmp(entry->imagePath, item.imagePath) == 0) return entry;
        return nullptr;
    }
    for (DeviceListItem* entry : m_lists.volumes)
        if (SameVolumeLayout(item, *entry)) return entry;
    return nullptr;
}

void CCompleteRecoveryPartitionDeviceSelectController::ScanDeviceEntry(DeviceListItem* entry, IWizardPageController* controller) {
    if (entry == nullptr || entry->device == nullptr) return;
    PlaceOwnFilesForSource(*entry);
    LogSearchDeviceLine(*entry, false);
    const bool usb = entry->kind == kDeviceEntryVolume && entry->usb != 0;
    SearchControllerList searchers;
    CreateFileSystemSearchControllers(searchers, FatSearchAllowed(entry->device->GetTotalSectors(), usb));
    auto hits = std::make_unique<CRawFileInfoList>();
    SetRawFileInfoListForAll(searchers, hits.get());
    CandidateList candidates;
    RunIntelligentSearchWithProgress(entry->device, searchers, candidates);
    if (!candidates.empty()) {
        CCompleteRecoveryScanPartitionDeviceSelectController* scan = CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance();
        scan->SetPrevious(controller);
        scan->SetFoundPartitions(candidates, searchers, hits.release());
        scan->Activate();
        return;
    }
    LogRecoveryMode(kLogNoPartitionRaw);
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    if (root != nullptr) {
        BuildRawFileTree(root.get(), hits.get(), entry->device);
        root->RecomputeStatistics();
    }
    DeleteOwnedListObjects(searchers);
    hits.reset();
    if (root == nullptr) return;
    if (HasChildren(root.get())) {
        ShowTreeOnFilePage(controller, std::move(root));
        return;
    }
    LogRecoveryMode(kLogNoRawFiles);
    Tell(MB_INFORMATION_ICON, kStrNoFilesFound);
}

void CCompleteRecoveryPartitionDeviceSelectController::OpenRawImageFile() {
    const std::string path = velta::ui::GetFileChooser().OpenFile(m_page, "", velta::ui::LoadStr(kStrRawImageFilter), "");
    if (path.empty()) return;
    std::unique_ptr<IStorageDevice> device = OpenImageOrRawFile(path);
    if (device == nullptr) {
        Tell(MB_WARNING_ICON, kStrInvalidImage);
        return;
    }
    if (auto* image = dynamic_cast<CImageFileDeviceWithDecompress*>(device.get()); image != nullptr) {
        TellImageState(*image);
        // As the open-image wizard's image: one whose index holds no block is no disk to scan.
        if (image->GetTotalSectors() == 0) {
            Tell(MB_INFORMATION_ICON, kStrImageDestroyed);
            return;
        }
    }
    // The earlier raw entries are not referenced any more: their scans' controllers were reset when the user came
    // back to this page.
    DeleteRawImageEntries();
    // An image record, so that the scan is named by the file and its state can reopen it.
    m_rawImageEntries.push_back(OwnedDeviceEntry(new DeviceListItem(RawImageEntry(path, device.release()))));
    m_chosenEntry = m_rawImageEntries.back();
    ScanDeviceEntry(m_chosenEntry, this);
}

bool CCompleteRecoveryPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    // A raw image file comes back beside the listed images, not among them, as Ctrl+O left it.
    m_chosenEntry = LoadVolumeSection(file, m_lists.volumes, m_imageEntries, &m_rawImageEntries);
    return m_chosenEntry != nullptr;
}
