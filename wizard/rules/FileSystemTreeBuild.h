// The quick tree of a volume read through its own file system, the builder chosen by the volume's type.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;
class IStorageDevice;

struct FileSystemTreeBuild {
    FileTreeHandle<CFileNode> root;  // null when nothing was built or the build was cancelled
    bool cancelled = false;
    std::string failure;             // why there is no tree, when a builder said so
};

// Builds the tree of a volume whose file system has this type code (no tree for RAW, UNKNOWN or a code without a
// reader) on runner (the window passes its event-loop wait; empty: a worker joined here), reporting to callback.
// A callback that answers -1 to IsCancelled once the build has ended marks the build cancelled and its tree
// released.
FileSystemTreeBuild BuildFileSystemTree(uint32_t fileSystemType, IStorageDevice* device, IDIRBuildCallback* callback,
                                        const velta::JobRunner& runner);
