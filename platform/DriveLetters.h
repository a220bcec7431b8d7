// Drive letters in place of the Windows ones: a letter names the device path of a volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velta {

// The device path behind a letter (either case), or empty. "A" and "B" are the floppy drives: /dev/fd0 and /dev/fd1,
// or the images named by VELTA_FLOPPY_IMAGES, or by "A=path" and "B=path" items of VELTA_DISK_IMAGES (which, when set,
// hides the machine's own floppy drives).
std::string DevicePathOfLetter(char letter);

// The enumeration assigns letters from "C" on; an empty path removes one.
void SetDevicePathOfLetter(char letter, const std::string& path);

// Where a basic partition or dynamic volume starts: its disk number and start sector, and its Linux device when
// there is one (empty for partitions of image disks).
struct VolumeLocation {
    int diskNumber = 0;
    uint64_t startSector = 0;
    std::string devicePath;
};

// Gives the volumes letters from "C" on in order of disk number, then start sector; past "Z" a volume has none.
// Replaces the previous layout and the letter table's "C" to "Z".
void SetVolumeLetterLayout(std::vector<VolumeLocation> volumes);

// The letter of the volume at this place in the current layout, 0 when none.
char DriveLetterOfVolume(int diskNumber, uint64_t startSector);

// The mount point of the block device behind a letter, or empty when it is not mounted (or is an image).
std::string MountPointOfLetter(char letter);

// The partition device of a whole-disk block device that starts at startSector ("/dev/sda" and 2048 give
// "/dev/sda1"), from sysfs; empty for image files or when no partition starts there.
std::string PartitionDevicePath(const std::string& diskPath, uint64_t startSector, const std::string& sysClassBlock = "/sys/class/block");

}  // namespace velta
