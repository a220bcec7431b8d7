// The quick tree of a volume read through its own file system, the builder chosen by the file system's name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;
class IStorageDevice;

// Which builder reads a file system; kNone for a name that no builder reads.
enum class TreeBuilderKind { kNone, kNtfs, kFat, kFat32, kExFat, kExt2 };

// The builder for a FileSystemTypeName text, compared exactly ("FAT16" reads as kFat, "UNKNOWN" as kNone).
TreeBuilderKind TreeBuilderForFileSystem(const char* name);

struct FileSystemTreeBuild {
    FileTreeHandle<CFileNode> root;  // null when nothing was built or the build was cancelled
    bool cancelled = false;
    std::string failure;             // why there is no tree, when a builder said so
};

// Builds the tree of a volume whose file system has this type code on runner (the window passes its event-loop
// wait; empty: a worker joined here), reporting to callback. A callback that answers -1 to IsCancelled once the
// build has ended marks the build cancelled and its tree released.
FileSystemTreeBuild BuildFileSystemTree(uint32_t fileSystemType, IStorageDevice* device, IDIRBuildCallback* callback,
                                        const velta::JobRunner& runner);
