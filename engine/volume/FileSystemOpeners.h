// Which reader opens a volume: one row a file system, with its probe and its quick-tree builder. The partition
// and device lists, the probe tool and the deleted-file mode all choose their reader from this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "FileSystemProbes.h"
#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;

// The quick tree of a volume read through its own file system.
struct QuickTreeBuild {
    FileTreeHandle<CFileNode> root;  // null when nothing was built
    std::string failure;             // why there is no tree, when the reader said so
    std::string unreadFeatures;      // Ext2: features of the volume this reader does not read
    uint32_t unreadInodes = 0;       // Ext2: inodes left out (extents or inline data)
};

// A probe row with its reader's quick-tree builder.
struct FileSystemOpener : FileSystemProbe {
    // The quick tree of a volume of one of its types, built on runner (empty: a worker thread joined here) and
    // reported to callback.
    QuickTreeBuild (*buildQuickTree)(uint32_t type, IStorageDevice* volume, IDIRBuildCallback* callback,
                                     const velta::JobRunner& runner);
};

// Every reader in the order of the probes.
std::span<const FileSystemOpener> FileSystemOpeners();

// The reader of a type code; null for RAW, UNKNOWN and any code without one.
const FileSystemOpener* FileSystemOpenerFor(uint32_t type);
// The row of a family.
const FileSystemOpener& FileSystemOpenerOf(FileSystemFamily family);
