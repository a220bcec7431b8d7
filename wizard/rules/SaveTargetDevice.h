// Whether a folder chosen for recovered files lies on the device being recovered: by the disks under the folder's
// file system (partitions, device-mapper and md members, through sysfs) and, for image sources, by the image
// file's own file system.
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

// Where a recovery source lies: disk stretches for volumes and disks; for sources read from files (disk images,
// also image files presented as disks), the file systems of those files by st_dev and by block device.
struct SourcePlace {
    std::vector<DiskStretch> stretches;
    std::vector<uint64_t> fileSystems;
    std::vector<uint64_t> fileBlockDevices;
};
SourcePlace PlaceOfSource(const DeviceListItem& entry, const std::vector<velta::MountEntry>& mounts);

// Where a target folder lies: its file system's st_dev, the block device under it and that device's stretches.
struct TargetPlace {
    uint64_t fileSystem = 0;
    uint64_t blockDevice = 0;
    std::vector<DiskStretch> stretches;
};
TargetPlace PlaceOfTarget(const std::string& folder, const std::vector<velta::MountEntry>& mounts,
                          const std::string& sysDevBlock = "/sys/dev/block");

// True when the target shares a file system with an image source, or a stretch of a disk with the source.
bool SharesDevice(const TargetPlace& target, const SourcePlace& source);

// The same-drive question of the recovery: false without a chosen entry or a folder that cannot be looked at.
bool IsSaveOnSourceDrive(const std::string& folder, const DeviceListItem* chosen);
