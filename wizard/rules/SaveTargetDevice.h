// Whether a folder chosen for recovered files lies on the device being recovered: by the disks under the folder's
// file system (partitions, device-mapper and md members, through sysfs). An image file's deleted data lies inside
// the file, which stays allocated, so the file system that holds an image never counts; an image path that names
// a block device counts as that device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "storage/device/DeviceListItem.h"

// Sectors of 512 bytes (the unit of sysfs) of a whole disk, named by the disk's device number.
struct DiskStretch {
    uint64_t disk = 0;
    uint64_t startSector = 0;
    uint64_t sectorCount = 0;
    bool operator==(const DiskStretch&) const = default;
};

// The block device under a path's file system: its st_dev, or for a file system without one of its own (major 0:
// btrfs, overlay) the mount source's device from the mount table. 0 when there is none or the path is missing.
uint64_t BlockDeviceOfPath(const std::string& path, const std::vector<velta::MountEntry>& mounts);

// The disk stretches a block device covers, read under sysDevBlock: a partition its stretch of the parent disk, a
// device-mapper or md device those of its members, a whole disk all of it. Empty for a device sysfs does not know.
std::vector<DiskStretch> DiskStretchesOfDevice(uint64_t device, const std::string& sysDevBlock = "/sys/dev/block");

// Whether the disk under a block device holds removable media (its "removable" flag in sysfs).
bool IsRemovableDevice(uint64_t device, const std::string& sysDevBlock = "/sys/dev/block");

// Where a recovery source lies: the disk stretches of the block devices it is read from. Sources read from plain
// files (disk images, image files presented as disks) lie nowhere a target could overwrite.
struct SourcePlace {
    std::vector<DiskStretch> stretches;
};
SourcePlace PlaceOfSource(const DeviceListItem& entry, const std::string& sysDevBlock = "/sys/dev/block");

// Where a target folder lies: the block device under its file system and that device's stretches.
struct TargetPlace {
    uint64_t blockDevice = 0;
    std::vector<DiskStretch> stretches;
};
TargetPlace PlaceOfTarget(const std::string& folder, const std::vector<velta::MountEntry>& mounts,
                          const std::string& sysDevBlock = "/sys/dev/block");

// True when a stretch of the target overlaps a stretch of the source on the same disk.
bool SharesDevice(const TargetPlace& target, const SourcePlace& source);

// The same-drive question of the recovery: false without a chosen entry or a folder that cannot be looked at.
bool IsSaveOnSourceDrive(const std::string& folder, const DeviceListItem* chosen);
