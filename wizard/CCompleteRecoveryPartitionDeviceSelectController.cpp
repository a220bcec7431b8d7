// The deep-scan device list and the scan of the chosen entry: searchers by the settings, the pass behind its
// progress window, then the candidates to page 5 or a RAW tree to the file page.
#include "wizard/CAdvanceSettingMasterDlg.h"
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
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "views/diskimage/ImageSourceGuard.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/CFileSelectController.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"
#include "wizard/state/DeviceMatching.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

void Tell(CCompleteRecoveryPartitionDeviceSelectPage* page, int icon, int stringId) {
    if (page != nullptr) ShowMessageBox(icon, MB_BUTTON_OK, page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

std::string FileSystemNameOrUnknown(uint32_t type) {
    const std::string name = GetFileSystemName(static_cast<int>(type));
    return name.empty() ? "UNKNOWN" : name;
}

}  // namespace

CCompleteRecoveryPartitionDeviceSelectController* CCompleteRecoveryPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

CCompleteRecoveryPartitionDeviceSelectController::~CCompleteRecoveryPartitionDeviceSelectController() {
    m_page = nullptr;
    Reset();
    DeleteImageEntries();
    DeleteRawImageEntries();
}

std::atomic<bool>& CCompleteRecoveryPartitionDeviceSelectController::FirstActivation() {
    static std::atomic<bool> first{true};
    return first;
}

void CCompleteRecoveryPartitionDeviceSelectController::Activate() {
    if (FirstActivation().exchange(false)) velta::scanstate::PromoteTempStateFile(this);
    velta::scanstate::SaveCurrentMode(this);
    RefreshDeviceList();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageCompletePartitionSelect);
}

void CCompleteRecoveryPartitionDeviceSelectController::GoHome() {
    Reset();
    DeleteImageEntries();
    DeleteRawImageEntries();
    if (GetPrevious() != nullptr) GetPrevious()->GoHome();
}

void CCompleteRecoveryPartitionDeviceSelectController::GoBack() {
    Reset();
    DeleteImageEntries();
    DeleteRawImageEntries();
    if (GetPrevious() != nullptr) GetPrevious()->Activate();
}

void CCompleteRecoveryPartitionDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    // Both point into the lists freed here.
    m_currentEntry = nullptr;
    m_chosenEntry = nullptr;
    m_previousRowListed = false;
    m_lists.Clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::DeleteImageEntries() {
    for (DeviceListItem* entry : m_imageEntries) {
        if (m_chosenEntry == entry) m_chosenEntry = nullptr;
        if (m_currentEntry == entry) m_currentEntry = nullptr;
        delete entry->device;
        delete entry;
    }
    m_imageEntries.clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::DeleteRawImageEntries() {
    for (DeviceListItem* entry : m_rawImageEntries) {
        if (m_chosenEntry == entry) m_chosenEntry = nullptr;
        delete entry->device;
        delete entry;
    }
    m_rawImageEntries.clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::AddPreviousRecoveryEntry() {
    std::string info;
    if (m_page == nullptr || !velta::scanstate::ReadLastResultInfo(this, info)) return;
    m_page->DeviceView().AddDeviceRow({kDeviceIconPrevious, velta::ui::LoadStr(kStrPreviousRecovery), 0, info, nullptr});
    m_previousRowListed = true;
}

void CCompleteRecoveryPartitionDeviceSelectController::RefreshDeviceList() {
    Reset();
    bool collected = false;
    {
        DeviceRefreshNotice notice;
        collected = m_lists.Collect();
    }
    if (collected) {
        AddPreviousRecoveryEntry();
        m_lists.AddWholeDiskEntries();
    }
    if (m_page == nullptr) return;
    for (DeviceListItem* item : m_lists.volumes) {
        DeviceRowInfo row = VolumeRowInfo(*item);
        if (item->driveLetter == '*') row.iconKind = item->usb ? kDeviceIconUsb : kDeviceIconVolume;
        row.itemData = item;
        m_page->DeviceView().AddDeviceRow(row);
    }
    // Image entries are listed even when no disk is found.
    for (DeviceListItem* entry : m_imageEntries) {
        m_page->DeviceView().AddDeviceRow(
            {kDeviceIconImage, velta::ui::LoadStr(kStrImageFilePrefix) + entry->caption, entry->sectorCount, "", entry});
    }
}

bool CCompleteRecoveryPartitionDeviceSelectController::OpenImageFileDevice(uint64_t sectorCount, const std::string& caption,
                                                                          const std::string& path) {
    for (const DeviceListItem* entry : m_imageEntries) {
        if (path == entry->imagePath) {
            Tell(m_page, MB_INFORMATION_ICON, kStrImageFileOpen);
            return false;
        }
    }
    auto device = std::make_unique<CImageFileDeviceWithDecompress>(path.c_str());
    if (!device->VerifySliceFiles()) {
        Tell(m_page, MB_WARNING_ICON, kStrInvalidImage);
        return false;
    }
    auto entry = std::make_unique<DeviceListItem>();
    entry->kind = kDeviceEntryImage;
    entry->device = device.release();
    entry->entryNumber = m_nextImageId++;
    entry->sectorCount = sectorCount;
    std::snprintf(entry->caption, sizeof entry->caption, "%s", caption.c_str());
    std::snprintf(entry->imagePath, sizeof entry->imagePath, "%s", path.c_str());
    m_imageEntries.push_back(entry.release());
    return true;
}

void CCompleteRecoveryPartitionDeviceSelectController::CreateDiskImage() {
    if (!SelectCurrentDevice() || m_currentEntry->device == nullptr) return;
    DeviceListItem* entry = m_currentEntry;
    char caption[kDeviceCaptionSize];
    const char* fsName = entry->fileSystemType <= kFsExFat ? FileSystemTypeName(entry->fileSystemType) : "UNKNOWN";
    std::snprintf(caption, sizeof caption, "%c : %s  (%s)", entry->driveLetter, entry->label, fsName);
    CImageDiskMasterDlg wizard(entry->device, caption, kImageDefaultTracks);
    wizard.SetDestinationGuard([entry](const std::string& path) { return ImageDestinationRefusal(*entry, path); });
    wizard.DoModal();
    if (!wizard.OpenInDeviceList()) return;
    if (OpenImageFileDevice(wizard.LastSector() - wizard.FirstSector() + 1, wizard.SourceCaption(), wizard.ImagePath())) {
        AddImageRow(m_imageEntries.back());
    }
}

void CCompleteRecoveryPartitionDeviceSelectController::OpenDiskImage() {
    COpenDiskImageMasterDlg wizard;
    wizard.DoModal();
    if (!wizard.OpenFlag()) return;
    const std::string path = wizard.Path();
    char name[kImageSourceNameSize] = {};
    uint64_t sectors = 0;
    {
        CImageFileDeviceWithDecompress image(path.c_str());
        image.ReadSourceName(name);
        sectors = image.GetTotalSectors();
    }
    if (sectors == 0) {
        Tell(m_page, MB_INFORMATION_ICON, kStrImageDestroyed);
        return;
    }
    if (OpenImageFileDevice(sectors, name, path)) AddImageRow(m_imageEntries.back());
}

void CCompleteRecoveryPartitionDeviceSelectController::AddImageRow(DeviceListItem* entry) {
    if (m_page == nullptr) return;
    m_page->DeviceView().AddDeviceRow(
        {kDeviceIconImage, velta::ui::LoadStr(kStrImageFilePrefix) + entry->caption, entry->sectorCount, "", entry});
}

void CCompleteRecoveryPartitionDeviceSelectController::RemoveImageEntry() {
    if (m_page == nullptr || m_currentEntry == nullptr || m_currentEntry->kind != kDeviceEntryImage) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_page->DeviceView().RemoveRow(row);
    const uint32_t number = m_currentEntry->entryNumber;
    for (auto it = m_imageEntries.begin(); it != m_imageEntries.end();) {
        if ((*it)->entryNumber != number) {
            ++it;
            continue;
        }
        if (m_chosenEntry == *it) m_chosenEntry = nullptr;
        delete (*it)->device;
        delete *it;
        it = m_imageEntries.erase(it);
    }
    m_currentEntry = nullptr;
}

void CCompleteRecoveryPartitionDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, true, true); }

bool CCompleteRecoveryPartitionDeviceSelectController::SelectCurrentDevice() {
    m_currentEntry = nullptr;
    if (m_page == nullptr) return false;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_currentEntry = static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row));
    return m_currentEntry != nullptr;
}

bool CCompleteRecoveryPartitionDeviceSelectController::IsImageSelected() {
    SelectCurrentDevice();
    return m_currentEntry != nullptr && m_currentEntry->kind == kDeviceEntryImage;
}

int CCompleteRecoveryPartitionDeviceSelectController::RemovePreviousRecoveryEntry() {
    if (m_page == nullptr) return -1;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) return -1;
    if (m_page->DeviceView().GetRowData(row) != nullptr) return 1;
    m_page->DeviceView().RemoveRow(row);
    m_previousRowListed = false;
    return velta::scanstate::DeleteLastStateFile(this) ? 1 : 0;
}

void CCompleteRecoveryPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    m_chosenEntry = nullptr;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) {
        Tell(m_page, MB_INFORMATION_ICON, kStrSelectPartitionPlease);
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
        Tell(m_page, MB_INFORMATION_ICON, kStrFailedToLoadLast);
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
        ShowTreeOnFilePage(controller, root.release());
        return;
    }
    LogRecoveryMode(kLogNoRawFiles);
    Tell(m_page, MB_INFORMATION_ICON, kStrNoFilesFound);
}

void CCompleteRecoveryPartitionDeviceSelectController::OpenRawImageFile() {
    const std::string path = velta::ui::GetFileChooser().OpenFile(m_page, "", velta::ui::LoadStr(kStrRawImageFilter), "");
    if (path.empty()) return;
    auto device = std::make_unique<CImageFileDevice>(path.c_str());
    if (!device->Open()) {
        Tell(m_page, MB_WARNING_ICON, kStrInvalidImage);
        return;
    }
    // The earlier raw entries are not referenced any more: their scans' controllers were reset when the user came
    // back to this page.
    DeleteRawImageEntries();
    // An image record, so that the scan is named by the file and its state can reopen it.
    m_rawImageEntries.push_back(new DeviceListItem(RawImageEntry(path, device.release())));
    m_chosenEntry = m_rawImageEntries.back();
    ScanDeviceEntry(m_chosenEntry, this);
}

bool CCompleteRecoveryPartitionDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    if (m_chosenEntry == nullptr) return false;
    char text[velta::scanstate::kResultInfoSize];
    if (m_chosenEntry->kind == kDeviceEntryImage) {
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrResultsForImage).c_str(), m_chosenEntry->caption);
    } else {
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrResultsForPartition).c_str(),
                      m_chosenEntry->driveLetter != 0 ? m_chosenEntry->driveLetter : '*', m_chosenEntry->label,
                      FileSystemNameOrUnknown(m_chosenEntry->fileSystemType).c_str());
    }
    velta::scanstate::SetResultInfo(file, text);
    SaveVolumeSection(*m_chosenEntry, file);
    return true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    // A raw image file comes back beside the listed images, not among them, as Ctrl+O left it.
    m_chosenEntry = LoadVolumeSection(file, m_lists.volumes, m_imageEntries, &m_rawImageEntries);
    return m_chosenEntry != nullptr;
}
