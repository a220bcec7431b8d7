// The lost-partition disk list: one row a disk with its volumes as the information text, the image entries and the
// previous recovery; Next turns the disk's volumes into found partitions, searches it for lost ones and hands the
// merged list (or one partition over the whole disk) to page 4.
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/dialogs/CLostPartitionSearchingDialog.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/FileSystemType.h"
#include "platform/ui/Resources.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CDiskDevice.h"
#include "storage/device/DiskInfo.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

constexpr uint32_t kBusUsb = 7;
constexpr uint32_t kDefaultTracksPerCylinder = 255;
constexpr size_t kLabelFromDescription = 52;

void Tell(CLostRecoveryDiskDeviceSelectPage* page, int icon, int stringId) {
    if (page != nullptr) ShowMessageBox(icon, MB_BUTTON_OK, page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

bool SameDisk(const CDiskDevice* a, const CDiskDevice* b) {
    return a == b || (a != nullptr && b != nullptr && a->GetDiskNumber() == b->GetDiskNumber());
}

bool ContainsFoundPartition(const FoundPartitionList& list, const FoundPartition& p) {
    for (const FoundPartitionPtr& q : list)
        if (q->start == p.start && q->sectors == p.sectors && q->fileSystemType == p.fileSystemType) return true;
    return false;
}

LostSearchDevice LogDeviceOf(const DiskListItem& entry) {
    LostSearchDevice d;
    d.image = entry.kind == kDiskEntryImage;
    d.usb = entry.usb != 0;
    d.description = entry.description;
    d.caption = entry.caption;
    d.imagePath = entry.imagePath;
    return d;
}

}  // namespace

CLostRecoveryDiskDeviceSelectController* CLostRecoveryDiskDeviceSelectController::GetInstance() {
    static CLostRecoveryDiskDeviceSelectController instance;
    return &instance;
}

CLostRecoveryDiskDeviceSelectController::~CLostRecoveryDiskDeviceSelectController() {
    m_page = nullptr;
    Reset();
    DeleteImageEntries();
}

std::atomic<bool>& CLostRecoveryDiskDeviceSelectController::FirstActivation() {
    static std::atomic<bool> first{true};
    return first;
}

void CLostRecoveryDiskDeviceSelectController::Activate() {
    if (FirstActivation().exchange(false)) velta::scanstate::PromoteTempStateFile(this);
    velta::scanstate::SaveCurrentMode(this);
    RefreshDeviceList();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageLostDiskSelect);
}

void CLostRecoveryDiskDeviceSelectController::GoHome() {
    Reset();
    DeleteImageEntries();
    if (GetPrevious() != nullptr) GetPrevious()->GoHome();
}

void CLostRecoveryDiskDeviceSelectController::GoBack() {
    Reset();
    DeleteImageEntries();
    if (GetPrevious() != nullptr) GetPrevious()->Activate();
}

void CLostRecoveryDiskDeviceSelectController::DeleteDiskEntries() {
    for (DiskListItem* entry : m_diskEntries) delete entry;
    m_diskEntries.clear();
}

void CLostRecoveryDiskDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    if (m_chosenEntry != nullptr && m_chosenEntry->kind == kDiskEntryDisk) m_chosenEntry = nullptr;
    if (m_currentEntry != nullptr && m_currentEntry->kind == kDiskEntryDisk) m_currentEntry = nullptr;
    m_previousRowListed = false;
    DeleteDiskEntries();
    // The volumes read through the disks: the holder frees them first.
    m_lists.Clear();
}

void CLostRecoveryDiskDeviceSelectController::DeleteImageEntries() {
    for (DiskListItem* entry : m_imageEntries) {
        if (m_chosenEntry == entry) m_chosenEntry = nullptr;
        if (m_currentEntry == entry) m_currentEntry = nullptr;
        delete entry->device;
        delete entry;
    }
    m_imageEntries.clear();
}

void CLostRecoveryDiskDeviceSelectController::AddPreviousRecoveryEntry() {
    std::string info;
    if (m_page == nullptr || !velta::scanstate::ReadLastResultInfo(this, info)) return;
    m_page->DeviceView().AddDeviceRow({kDeviceIconPrevious, velta::ui::LoadStr(kStrPreviousRecoveryDisk), 0, info, nullptr});
    m_previousRowListed = true;
}

void CLostRecoveryDiskDeviceSelectController::RefreshDeviceList() {
    Reset();
    bool collected = false;
    {
        DeviceRefreshNotice notice;
        collected = m_lists.Collect();
    }
    if (collected) {
        AddPreviousRecoveryEntry();
        for (CDiskDevice* disk : m_lists.disks) {
            auto* entry = new DiskListItem;
            DiskInfo info;
            entry->kind = kDiskEntryDisk;
            entry->device = disk;
            entry->disk = disk;
            const uint32_t heads = disk->GetTracksPerCylinder();
            entry->tracksPerCylinder = heads != 0 ? heads : kDefaultTracksPerCylinder;
            entry->usb = disk->GetDiskInfo(&info) && info.busType == kBusUsb ? 1 : 0;
            DescribeDisk(disk, entry->description, sizeof entry->description);
            m_diskEntries.push_back(entry);
            if (m_page != nullptr) {
                m_page->DeviceView().AddDeviceRow({entry->usb != 0 ? kDeviceIconUsb : kDeviceIconDisk, entry->description,
                                                   disk->GetTotalSectors(), ListVolumesOnDisk(m_lists.volumes, disk), entry});
            }
        }
    }
    if (m_page == nullptr) return;
    // Image entries are listed even when no disk is found.
    for (DiskListItem* entry : m_imageEntries) {
        m_page->DeviceView().AddDeviceRow(
            {kDeviceIconImage, velta::ui::LoadStr(kStrImageFilePrefix) + entry->caption, entry->sectorCount, "", entry});
    }
}

bool CLostRecoveryDiskDeviceSelectController::OpenImageFileDevice(uint64_t sectorCount, const std::string& caption,
                                                                  const std::string& path) {
    for (const DiskListItem* entry : m_imageEntries) {
        if (path == entry->imagePath) {
            Tell(m_page, MB_INFORMATION_ICON, kStrDiskImageFileOpen);
            return false;
        }
    }
    auto device = std::make_unique<CImageFileDeviceWithDecompress>(path.c_str());
    if (!device->VerifySliceFiles()) {
        Tell(m_page, MB_WARNING_ICON, kStrDiskInvalidImage);
        return false;
    }
    auto entry = std::make_unique<DiskListItem>();
    entry->kind = kDiskEntryImage;
    entry->tracksPerCylinder = m_imageHeads != 0 ? m_imageHeads : TracksPerCylinderOf(device.get());
    entry->device = device.release();
    entry->entryNumber = m_nextImageId++;
    entry->sectorCount = sectorCount;
    std::snprintf(entry->caption, sizeof entry->caption, "%s", caption.c_str());
    std::snprintf(entry->imagePath, sizeof entry->imagePath, "%s", path.c_str());
    m_imageEntries.push_back(entry.release());
    return true;
}

void CLostRecoveryDiskDeviceSelectController::RemoveImageEntry() {
    if (m_page == nullptr || m_currentEntry == nullptr || m_currentEntry->kind != kDiskEntryImage) return;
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

void CLostRecoveryDiskDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, true, true); }

bool CLostRecoveryDiskDeviceSelectController::SelectCurrentDevice() {
    m_currentEntry = nullptr;
    if (m_page == nullptr) return false;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_currentEntry = static_cast<DiskListItem*>(m_page->DeviceView().GetRowData(row));
    return m_currentEntry != nullptr;
}

bool CLostRecoveryDiskDeviceSelectController::IsImageSelected() {
    SelectCurrentDevice();
    return m_currentEntry != nullptr && m_currentEntry->kind == kDiskEntryImage;
}

int CLostRecoveryDiskDeviceSelectController::RemovePreviousRecoveryEntry() {
    if (m_page == nullptr) return -1;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) return -1;
    if (m_page->DeviceView().GetRowData(row) != nullptr) return 1;
    m_page->DeviceView().RemoveRow(row);
    m_previousRowListed = false;
    return velta::scanstate::DeleteLastStateFile(this) ? 1 : 0;
}

void CLostRecoveryDiskDeviceSelectController::AddExistingVolumePartitions(FoundPartitionList& found,
                                                                          const DeviceList& volumes,
                                                                          const DiskListItem& entry) {
    if (entry.kind != kDiskEntryDisk || entry.disk == nullptr) return;
    for (DeviceListItem* volume : volumes) {
        if (volume == nullptr) continue;
        const size_t n = CountMemberExtents(*volume);
        for (size_t i = 0; i < n; ++i) {
            const DeviceExtent& extent = volume->extents[i];
            if (!SameDisk(extent.disk, entry.disk)) continue;
            FoundPartitionPtr p(new FoundPartition);
            p->start = extent.startSector;
            p->sectors = extent.sectorCount;
            p->fileSystemType = volume->fileSystemType;
            std::snprintf(p->label, sizeof p->label, "%c : %.94s ", volume->driveLetter != 0 ? volume->driveLetter : '*',
                          volume->label);
            if (!ContainsFoundPartition(found, *p)) {
                p->partitionDevice = new CBasicPartitionDevice(extent.disk, extent.startSector, extent.sectorCount);
                found.push_back(std::move(p));
            }
            break;  // a volume gives at most one partition
        }
    }
}

void CLostRecoveryDiskDeviceSelectController::RunLostPartitionSearch(LostPartitionSearcher& search, const DiskListItem& entry,
                                                                     FoundPartitionList& found) {
    std::vector<FoundPartitionPtr> local;
    {
        CPartitionFATSearchController fat;
        CPartitionNTFSSearchController ntfs;
        search.SetDevice(entry.device);
        search.AddController(&fat);
        search.AddController(&ntfs);
        search.AddAlgorithms(entry.tracksPerCylinder);
        CLostPartitionSearchingDialog dialog;
        dialog.Run(&search);
        dialog.CopyFoundPartitions(local);
        dialog.DestroyWindow();
    }
    for (FoundPartitionPtr& p : local) {
        if (p != nullptr && !ContainsFoundPartition(found, *p)) found.push_back(std::move(p));
    }
}

FoundPartitionPtr CLostRecoveryDiskDeviceSelectController::WholeDiskPartition(const DiskListItem& entry) {
    if (entry.device == nullptr) return nullptr;
    const uint64_t total = entry.device->GetTotalSectors();
    if (total < 2) return nullptr;
    FoundPartitionPtr p(new FoundPartition);
    p->start = 0;
    p->sectors = total - 1;
    p->fileSystemType = kFsRaw;
    std::memcpy(p->label, entry.description, std::min(kLabelFromDescription, sizeof p->label - 1));
    p->label[kLabelFromDescription] = 0;
    p->partitionDevice = new CBasicPartitionDevice(entry.device, 0, total - 1);
    return p;
}

void CLostRecoveryDiskDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    m_chosenEntry = nullptr;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) {
        Tell(m_page, MB_INFORMATION_ICON, kStrSelectDisk);
        return;
    }
    auto* entry = static_cast<DiskListItem*>(m_page->DeviceView().GetRowData(row));
    if (entry == nullptr) {
        if (!RestoreLastRecovery(this)) Tell(m_page, MB_INFORMATION_ICON, kStrFailedToLoadLastDisk);
        return;
    }
    if (entry->device == nullptr) return;
    m_chosenEntry = entry;
    LogLostSearchDeviceLine(LogDeviceOf(*entry), true);
    FoundPartitionList found;
    try {
        AddExistingVolumePartitions(found, m_lists.volumes, *entry);
    } catch (...) {
        found.clear();
    }
    {
        LostPartitionSearcher search;
        RunLostPartitionSearch(search, *entry, found);
    }
    if (found.empty()) {
        if (FoundPartitionPtr whole = WholeDiskPartition(*entry)) found.push_back(std::move(whole));
    }
    CLostRecoveryPartitionDeviceSelectController* lost = CLostRecoveryPartitionDeviceSelectController::GetInstance();
    lost->SetPrevious(this);
    lost->SetLostPartitions(found);
    lost->Activate();
}

bool CLostRecoveryDiskDeviceSelectController::IsDriveOnChosenDevice(char letter) const {
    if (m_chosenEntry == nullptr || m_chosenEntry->kind != kDiskEntryDisk) return false;
    for (const DeviceListItem* volume : m_lists.volumes) {
        if (volume == nullptr || volume->driveLetter != letter) continue;
        const size_t n = CountMemberExtents(*volume);
        for (size_t i = 0; i < n; ++i)
            if (SameDisk(volume->extents[i].disk, m_chosenEntry->disk)) return true;
        return false;
    }
    return false;
}

bool CLostRecoveryDiskDeviceSelectController::SaveState(IRSData* file, IDIRBuildCallback*) {
    if (m_chosenEntry == nullptr) return false;
    char text[velta::scanstate::kResultInfoSize];
    if (m_chosenEntry->kind == kDiskEntryImage)
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrResultsForImage).c_str(), m_chosenEntry->caption);
    else
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrResultsForDisk).c_str(), m_chosenEntry->description);
    velta::scanstate::SetResultInfo(file, text);
    SaveDeviceSection(*m_chosenEntry, file);
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    m_chosenEntry = LoadDeviceSection(file, m_diskEntries, m_imageEntries);
    return m_chosenEntry != nullptr;
}
