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
#include "storage/partition/LostPartitionSearcher.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

// Takes a selected disk or image from its row to a list of partitions. RefreshDeviceList wraps
// each collected disk in an entry that m_diskEntries owns, and the page rows and m_chosenEntry
// only borrow that entry, so Reset drops the borrowers before the owners. GoNext maps the selected
// row back to its entry, gathers the partitions of existing volumes first, adds the search hits
// that are not already there, and falls back to a single partition when both give nothing. The
// page 4 controller then takes the records over before it is activated.
constexpr uint32_t kBusUsb = 7;
constexpr uint32_t kDefaultTracksPerCylinder = 255;
constexpr size_t kLabelFromDescription = 52;

constexpr DeviceListMode kLostListMode = {
    .page = kPageLostDiskSelect,
    .previousRecoveryText = kStrPreviousRecoveryDisk,
    .imageOpenText = kStrDiskImageFileOpen,
    .invalidImageText = kStrDiskInvalidImage,
    .emptyImageText = 0,
};

// Disk numbers are compared as well as addresses, so two device objects for the same disk match.
// Two null pointers match too, which is why AddExistingVolumePartitions turns away an entry
// without a disk first.
bool SameDisk(const CDiskDevice* a, const CDiskDevice* b) {
    return a == b || (a != nullptr && b != nullptr && a->GetDiskNumber() == b->GetDiskNumber());
}

// Start, length and file system must all agree. A hit at sector 2048 with 1000 sectors is kept
// beside one at 2048 with 900, since either may be the real partition. The list must hold no null
// pointers.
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

// Built on the first call and kept until the program exits, so page 4 can hold the pointer as its
// predecessor.
CLostRecoveryDiskDeviceSelectController* CLostRecoveryDiskDeviceSelectController::GetInstance() {
    static CLostRecoveryDiskDeviceSelectController instance;
    return &instance;
}

CLostRecoveryDiskDeviceSelectController::CLostRecoveryDiskDeviceSelectController()
    : CDeviceListControllerBase(kLostListMode) {}

CLostRecoveryDiskDeviceSelectController::~CLostRecoveryDiskDeviceSelectController() {
    ReleaseEntries();
}

void CLostRecoveryDiskDeviceSelectController::DeleteDiskEntries() {
    m_diskEntries.clear();
}

// Image entries are left alone, so a chosen image stays chosen. The kind tests read through the
// two pointers and must run before the disk entries are deleted.
void CLostRecoveryDiskDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    if (m_chosenEntry != nullptr && m_chosenEntry->kind == kDiskEntryDisk) m_chosenEntry = nullptr;
    if (m_currentEntry != nullptr && m_currentEntry->kind == kDiskEntryDisk) m_currentEntry = nullptr;
    m_previousRowListed = false;
    // The entries point at disks that m_lists owns, so they go before the lists are cleared.
    DeleteDiskEntries();
    // The volumes read through the disks: the holder frees them first.
    m_lists.Clear();
}

// A failed collection lists no disks but still reaches the image rows. Entries are made even
// without a page; only the rows need one.
void CLostRecoveryDiskDeviceSelectController::RefreshDeviceList() {
    if (CollectDevices()) {
        for (CDiskDevice* disk : m_lists.disks) {
            OwningList<DiskListItem>::Owned owned(new DiskListItem);
            DiskListItem* entry = owned.get();
            DiskInfo info;
            entry->kind = kDiskEntryDisk;
            entry->device = disk;
            entry->disk = disk;
            const uint32_t heads = disk->GetTracksPerCylinder();
            // A disk that reports 0 gets 255, any other value is kept; the partition search later
            // receives this number through AddAlgorithms.
            entry->tracksPerCylinder = heads != 0 ? heads : kDefaultTracksPerCylinder;
            // The bus type is read only when GetDiskInfo succeeds; a disk that gives no
            // information counts as not USB.
            entry->usb = disk->GetDiskInfo(&info) && info.busType == kBusUsb ? 1 : 0;
            DescribeDisk(disk, entry->description, sizeof entry->description);
            m_diskEntries.push_back(std::move(owned));
            if (m_page != nullptr) {
                m_page->DeviceView().AddDeviceRow({entry->usb != 0 ? kDeviceIconUsb : kDeviceIconDisk, entry->description,
                                                   disk->GetTotalSectors(), ListVolumesOnDisk(m_lists.volumes, disk), entry});
            }
        }
    }
    AddImageRows();
}

// A volume may span disks, so its extents are walked until one lies on the entry's disk. With
// extents at sector 2048 of disk 0 and 4096 of disk 1, choosing disk 1 gives a partition starting
// at 4096. The walk ends at that extent even when the partition turns out to be a duplicate.
void CLostRecoveryDiskDeviceSelectController::AddExistingVolumePartitions(FoundPartitionList& found,
                                                                          const DeviceEntryList& volumes,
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
            // Drive C labelled Data becomes "C : Data " and a volume without a letter "* : Data ".
            // The trailing space is cut when page 4 builds its row name.
            std::snprintf(p->label, sizeof p->label, "%c : %.94s ", volume->driveLetter != 0 ? volume->driveLetter : '*',
                          volume->label);
            if (!ContainsFoundPartition(found, *p)) {
                // The device is created only after the duplicate test, so a rejected partition
                // never makes one.
                p->partitionDevice = new CBasicPartitionDevice(extent.disk, extent.startSector, extent.sectorCount);
                found.push_back(std::move(p));
            }
            break;  // a volume gives at most one partition
        }
    }
}

void CLostRecoveryDiskDeviceSelectController::RunLostPartitionSearch(LostPartitionSearcher& search, const DiskListItem& entry,
                                                                     FoundPartitionList& found) {
    // Declared outside the block so that the results outlive the dialog and the two search
    // controllers.
    std::vector<FoundPartitionPtr> local;
    {
        CPartitionFATSearchController fat;
        CPartitionNTFSSearchController ntfs;
        search.SetDevice(entry.device);
        search.AddController(&fat);
        search.AddController(&ntfs);
        search.AddAlgorithms(entry.tracksPerCylinder);
        // Declared after the controllers, so it is destroyed before them and they last for the
        // whole run.
        CLostPartitionSearchingDialog dialog;
        dialog.Run(&search);
        dialog.CopyFoundPartitions(local);
        dialog.DestroyWindow();
    }
    // Each hit is checked against the growing list, so it is dropped if it repeats an existing
    // volume or an earlier hit. Volumes were added first and therefore keep their drive letter
    // label.
    for (FoundPartitionPtr& p : local) {
        if (p != nullptr && !ContainsFoundPartition(found, *p)) found.push_back(std::move(p));
    }
}

// Gives null for an entry without a device or a device of zero sectors, so the caller must test
// the result. The RAW type marks that no file system was recognised.
FoundPartitionPtr CLostRecoveryDiskDeviceSelectController::WholeDiskPartition(const DiskListItem& entry) {
    if (entry.device == nullptr) return nullptr;
    const uint64_t total = entry.device->GetTotalSectors();
    if (total == 0) return nullptr;
    FoundPartitionPtr p(new FoundPartition);
    p->start = 0;
    p->sectors = total;
    p->fileSystemType = kFsRaw;
    // Copies a fixed 52 bytes whatever the text length: a shorter description brings its own
    // terminator, a longer one is cut by the zero written at index 52. The label array must
    // therefore be longer than 52 bytes.
    std::memcpy(p->label, entry.description, std::min(kLabelFromDescription, sizeof p->label - 1));
    p->label[kLabelFromDescription] = 0;
    p->partitionDevice = new CBasicPartitionDevice(entry.device, 0, total);
    return p;
}

void CLostRecoveryDiskDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    // Cleared first, so that leaving early does not keep the choice of an earlier attempt.
    m_chosenEntry = nullptr;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) {
        Tell(MB_INFORMATION_ICON, kStrSelectDisk);
        return;
    }
    auto* entry = static_cast<DiskListItem*>(m_page->DeviceView().GetRowData(row));
    // Disk rows carry their entry as row data; a row without one is taken as the previous
    // recovery, which is restored without any search.
    if (entry == nullptr) {
        if (!RestoreLastRecovery(this)) Tell(MB_INFORMATION_ICON, kStrFailedToLoadLastDisk);
        return;
    }
    if (entry->device == nullptr) return;
    // Must be set before GetSelectedDevice is called on the next line, because that returns this
    // pointer.
    m_chosenEntry = entry;
    PlaceOwnFilesForSource(GetSelectedDevice());
    LogLostSearchDeviceLine(LogDeviceOf(*entry), true);
    FoundPartitionList found;
    try {
        AddExistingVolumePartitions(found, m_lists.volumes, *entry);
    } catch (...) {
        // A failure while reading the volumes drops the partial list but does not stop the search,
        // which can still find the same partitions.
        found.clear();
    }
    {
        LostPartitionSearcher search;
        RunLostPartitionSearch(search, *entry, found);
    }
    // A disk that stopped answering is no whole-disk partition to scan: the partitions met before it went are
    // listed, after the user is told.
    if (ShowDeviceGoneMessage(entry->device)) {
        if (found.empty()) return;
    } else if (found.empty()) {
        if (FoundPartitionPtr whole = WholeDiskPartition(*entry)) found.push_back(std::move(whole));
    }
    CLostRecoveryPartitionDeviceSelectController* lost = CLostRecoveryPartitionDeviceSelectController::GetInstance();
    // The order matters: page 4 finds the disk entry through its predecessor, and Activate looks
    // at the list just handed over. If that list is still empty, as for a device of zero sectors,
    // Activate goes straight to the full disk search.
    lost->SetPrevious(this);
    lost->SetLostPartitions(found);
    lost->Activate();
}

// Any extent on the chosen disk is enough, so a volume spanning disks 0 and 1 counts for both. The
// first volume with the letter settles the answer.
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

// The result replaces the earlier choice even on failure, when m_chosenEntry is left null.
bool CLostRecoveryDiskDeviceSelectController::LoadState(IRSData* file, IDIRBuildCallback*) {
    m_chosenEntry = LoadDeviceSection(file, m_diskEntries, m_imageEntries);
    return m_chosenEntry != nullptr;
}
