// Which reader opens a volume: one row a file system, with its probe and its quick-tree builder. The partition
// and device lists, the probe tool and the deleted-file mode all choose their reader from this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/model/CFileNode.h"
#include "engine/model/FileSystemType.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;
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

// The quick tree of a volume read through its own file system.
struct QuickTreeBuild {
    FileTreeHandle<CFileNode> root;  // null when nothing was built
    std::string failure;             // why there is no tree, when the reader said so
    std::string unreadFeatures;      // Ext2: features of the volume this reader does not read
    uint32_t unreadInodes = 0;       // Ext2: inodes left out (extents or inline data)
};

enum class FileSystemFamily { kFat, kNtfs, kExt2 };

struct FileSystemOpener {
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
    // The quick tree of a volume of one of its types, built on runner (empty: a worker thread joined here) and
    // reported to callback.
    QuickTreeBuild (*buildQuickTree)(uint32_t type, IStorageDevice* volume, IDIRBuildCallback* callback,
                                     const velta::JobRunner& runner);
};

// Every reader in the order a volume is probed: FAT and exFAT, NTFS, then Ext2 and Ext3. A FAT and an NTFS boot
// sector never both pass (the FAT count at byte 16 is 2 for FAT12/16/32 and 0 for NTFS; the name at byte 3 is
// "EXFAT" or "NTFS"), so the first two rows cannot both claim one sector; Ext2's superblock lies past the boot
// sector, so it is asked last.
std::span<const FileSystemOpener> FileSystemOpeners();

// The reader of a type code; null for RAW, UNKNOWN and any code without one.
const FileSystemOpener* FileSystemOpenerFor(uint32_t type);
// The row of a family.
const FileSystemOpener& FileSystemOpenerOf(FileSystemFamily family);
