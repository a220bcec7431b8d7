// Collecting the device pages' lists from the storage enumeration.
#include "wizard/CDeviceListHolder.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/model/FileSystemType.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CDiskDevice.h"
#include "storage/device/DiskInfo.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "views/devices/DeviceRowTexts.h"

namespace {

// Fills and queries the lists behind the device pages. Collect opens the disks and derives the
// volumes from them, AddWholeDiskEntries may then append entries for uncovered disks, and the free
// functions answer questions about the result. Volume entries refer to the disks through their
// extents, so both lists have to be replaced together.
constexpr uint32_t kBusUsb = 7;

bool HasExtentOn(const DeviceListItem& item, const CDiskDevice* disk) {
    const size_t n = CountMemberExtents(item);
    for (size_t i = 0; i < n; ++i) {
        const CDiskDevice* d = item.extents[i].disk;
        // Two different objects for the same disk also match, by disk number; the null checks
        // guard only that second comparison.
        if (d == disk || (d != nullptr && disk != nullptr && d->GetDiskNumber() == disk->GetDiskNumber())) return true;
    }
    return false;
}

}  // namespace

void CDeviceListHolder::Clear() {
    volumes.clear();
    disks.clear();
}

bool CDeviceListHolder::Collect() {
    Clear();
    CollectPhysicalDisks(disks);
    if (disks.empty()) return false;
    CCollectAllBasicPartitionandDynamicVolume collect;
    collect.CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    collect.sort(volumes);
    return true;
}

void CDeviceListHolder::AddWholeDiskEntries() {
    // Fixed before the loop, so the whole-disk entries appended below are not searched: with 3
    // volumes collected, each disk is checked against those 3.
    const size_t listed = volumes.size();
    for (CDiskDevice* disk : disks) {
        bool covered = false;
        for (size_t i = 0; i < listed && !covered; ++i) covered = HasExtentOn(*volumes[i], disk);
        if (covered) continue;
        const uint64_t total = disk->GetTotalSectors();
        // A disk reporting no sectors gets no entry, since there is no range to read.
        if (total == 0) continue;
        OwnedDeviceEntry entry(new DeviceListItem);
        entry->device = new CBasicPartitionDevice(disk, 0, total);
        entry->fileSystemType = kFsRaw;
        entry->driveLetter = '*';
        DiskInfo info;
        entry->usb = disk->GetDiskInfo(&info) && info.busType == kBusUsb ? 1 : 0;
        entry->extents[0] = {0, total, disk};
        DescribeDisk(disk, entry->description, kDiskDescriptionSize);
        volumes.push_back(std::move(entry));
    }
}

bool VolumeReadsFirstSector(const DeviceListItem& item) {
    if (item.device == nullptr) return false;
    std::vector<uint8_t> sector(kSectorSize);
    return item.device->ReadSectors(sector.data(), 0, 1);
}

std::string ListVolumesOnDisk(const DeviceEntryList& volumes, CDiskDevice* disk) {
    if (disk != nullptr) {
        // The sector size note takes the place of the volume list, so it is tried before any
        // volume is looked at.
        const std::string note = SectorSizeNote(disk->GetLogicalSectorSize());
        if (!note.empty()) return note;
    }
    std::string text;
    for (const DeviceListItem* item : volumes) {
        if (item == nullptr || !HasExtentOn(*item, disk)) continue;
        std::string line = VolumeRowName(*item);
        // Caps the name at 99 characters; the line break is added afterwards, and the last one is
        // popped at the end.
        if (line.size() > 99) line.resize(99);
        text += line + "\n";
    }
    if (text.empty()) return "RAW";
    text.pop_back();
    return text;
}
