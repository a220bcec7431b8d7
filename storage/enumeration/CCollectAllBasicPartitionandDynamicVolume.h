// The device list of the wizard's device pages: basic volumes, dynamic volumes, drives read only whole (their sectors
// are not 512 bytes) and floppy drives, by drive letter.
#pragma once

#include <utility>
#include <vector>

#include "DeviceEnumeration.h"
#include "storage/partition/LdmDatabase.h"
#include "storage/partition/PartitionTable.h"

class CCollectAllBasicPartitionandDynamicVolume {
public:
    // Nothing at all when there is no disk, not even floppy drives.
    void CollectAllBasicPartitionandDynamicVolume(DeviceList& volumes, DiskList& disks);

    // Stable by drive letter (signed), then the entries without a letter moved to the end in their order.
    void sort(DeviceList& volumes);

private:
    using DiskPartitions = std::vector<std::pair<CDiskDevice*, PartitionList>>;

    DiskPartitions ReadBasicPartitions(const std::vector<CDiskDevice*>& disks);
    void AssignLetters(DiskPartitions& basic, std::vector<DynamicVolumeRecord>& dynamic);
    void CollectBasicVolumes(DeviceList& volumes, DiskPartitions& basic);
    void CollectDynamicVolumes(DeviceList& volumes, std::vector<DynamicVolumeRecord>& dynamic);
    // One RAW entry over each whole drive, without a letter, its description followed by the sector-size note.
    void CollectRawOnlyDisks(DeviceList& volumes, const std::vector<CDiskDevice*>& disks);
};
