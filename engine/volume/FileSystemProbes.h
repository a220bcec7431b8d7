// Which file system a volume holds: one row a file system, with its strict probe and the type its tree is read
// as. It needs only the boot-sector readers, so the partition and device lists use it without the tree builders;
// the opener table above adds each row's quick-tree builder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/model/FileSystemType.h"

class IStorageDevice;

inline constexpr size_t kProbedBootSectorBytes = 512;

// What a probe found at a start sector: the type (kFsUnknown when the volume is not of this file system) and the
// size the volume gives itself, with what the label readers above need.
struct VolumeIdentity {
    FileSystemType type = kFsUnknown;
    uint64_t totalSectors = 0;
    std::string label;                                // Ext2 and Ext3: the superblock's volume name
    uint8_t bootSector[kProbedBootSectorBytes] = {};  // FAT, exFAT and NTFS: the boot sector probed
};

enum class FileSystemFamily { kFat, kNtfs, kExt2 };

struct FileSystemProbe {
    FileSystemFamily family;
    const char* name;  // "FAT", "NTFS", "Ext2"
    // The type codes this reader opens.
    bool (*reads)(uint32_t type);
    // Strict: the boot sector or superblock at startSector names the volume, as device and partition lists show it.
    VolumeIdentity (*probe)(IStorageDevice* device, uint64_t startSector);
    // Opening a whole volume: the type to build its tree as (a backup boot sector counts), kFsUnknown when the
    // volume is not this reader's.
    uint32_t (*treeType)(IStorageDevice* volume);
    // The tree type is only a guess, which the build confirms: a failed build leaves the volume to the next rows.
    bool treeTypeIsGuess;
};

// Every file system in the order a volume is probed: FAT and exFAT, NTFS, then Ext2 and Ext3. A FAT and an NTFS
// boot sector never both pass (the FAT count at byte 16 is 2 for FAT12/16/32 and 0 for NTFS; the name at byte 3 is
// "EXFAT" or "NTFS"), so the first two rows cannot both claim one sector; Ext2's superblock lies past the boot
// sector, so it is asked last.
std::span<const FileSystemProbe> FileSystemProbes();
// The row of a family.
const FileSystemProbe& FileSystemProbeOf(FileSystemFamily family);
