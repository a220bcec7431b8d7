// Whether what a job writes would land on what it reads: a folder on the source's disk (partitions, device-mapper
// and md members, through sysfs), on a loop device backed by a file the source is read from, or a file to be
// written that is one of the source's own files (the image, its slice list and slices, a loop device's backing
// file). The one rule of recovery, single-file recovery, carving and disk images, for the windows and the probe.
//
// A target is followed as the kernel writes it: from the mount of the folder (its mount id, links resolved),
// through an overlay's upper folder, a btrfs file system's member devices, a FUSE file system's source (an absolute
// source in the mount table, or the file its server holds open by that name), a loop device's backing file (by the
// device and inode the kernel reports, at its offset and size limit) or backing device, and the file system that
// holds such a file. A layer that cannot be seen through (a network file system, a FUSE source not found) adds
// nothing, so it never counts as the source.
//
// An image file's deleted data lies inside the file, which stays allocated, so the file system that holds an image
// never counts; only writing the file itself, or through a loop device over its bytes, does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"

// Sectors of 512 bytes (the unit of sysfs) of a whole disk, named by the disk's device number.
struct DiskStretch {
    uint64_t disk = 0;
    uint64_t startSector = 0;
    uint64_t sectorCount = 0;
    bool operator==(const DiskStretch&) const = default;
};

// Bytes of one file, named by the file's device and inode number.
struct FileStretch {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t start = 0;
    uint64_t count = UINT64_MAX;
    bool operator==(const FileStretch&) const = default;
};

// The block device under a path's file system: its st_dev, or for a file system without one of its own (major 0:
// btrfs, overlay) the mount source's device from the mount table. 0 when there is none or the path is missing.
uint64_t BlockDeviceOfPath(const std::string& path, const std::vector<velta::MountEntry>& mounts);

// The disk stretches a block device covers, read under sysDevBlock: a partition its stretch of the parent disk, a
// device-mapper or md device those of its members, a whole disk all of it. Empty for a device sysfs does not know.
std::vector<DiskStretch> DiskStretchesOfDevice(uint64_t device, const std::string& sysDevBlock = "/sys/dev/block");

// The bytes of the backing file that a stretch of a loop device maps (its offset and size limit); none when the
// stretch's disk is no loop device over a file, or its file cannot be known.
std::vector<FileStretch> BackingFileOfStretch(const DiskStretch& stretch, const std::string& sysDevBlock = "/sys/dev/block");

// Whether the disk under a block device holds removable media (its "removable" flag in sysfs).
bool IsRemovableDevice(uint64_t device, const std::string& sysDevBlock = "/sys/dev/block");

// What a source is read from: disk stretches of block devices and bytes of files.
struct SourcePlace {
    std::vector<DiskStretch> stretches;
    std::vector<FileStretch> files;
};

// Adds what reading path over sectors [firstSector, firstSector + sectorCount) reads: a block device's stretches
// (and the backing file of a loop device), or a file's bytes; a ".edi" image is read whole with its slice list and
// its slices. A path that cannot be looked at adds nothing.
void AddSourcePath(SourcePlace& place, const std::string& path, uint64_t firstSector = 0,
                   uint64_t sectorCount = UINT64_MAX, const std::string& sysDevBlock = "/sys/dev/block");
SourcePlace PlaceOfSource(const DeviceListItem& entry, const std::string& sysDevBlock = "/sys/dev/block");
SourcePlace PlaceOfSource(const DiskListItem& entry, const std::string& sysDevBlock = "/sys/dev/block");

// Where a target folder lies: the block device under its file system, and every disk stretch and file's bytes that
// writing there changes, through the layers above. A folder not made yet lies where its nearest existing parent does.
struct TargetPlace {
    uint64_t blockDevice = 0;
    std::vector<DiskStretch> stretches;
    std::vector<FileStretch> files;
};
TargetPlace PlaceOfTarget(const std::string& folder, const std::vector<velta::MountEntry>& mounts,
                          const std::string& sysDevBlock = "/sys/dev/block");

// True when a stretch of the target overlaps a stretch of the source on the same disk or in the same file.
bool SharesDevice(const TargetPlace& target, const SourcePlace& source);

// Whether a folder (or the folder of a file) lies on the source: writing anything there may overwrite what the job
// reads. The question to ask of every path a job would write.
bool IsPathOnSource(const std::string& path, const SourcePlace& source);

// Whether path names one of the files the source is read from (or its block device): writing it replaces the
// source itself.
bool IsFileOfSource(const std::string& path, const SourcePlace& source);

// The same-drive question of the recovery: false without a chosen entry or a folder that cannot be looked at.
bool IsSaveOnSourceDrive(const std::string& folder, const DeviceListItem* chosen);

// An empty text when a disk image of source may be written at imagePath (its index, slice list and slices); else
// why not, naming sourceName.
std::string ImageDestinationRefusal(const SourcePlace& source, const std::string& sourceName, const std::string& imagePath);
