// The builder dispatch over the engine's NTFS, FAT/exFAT and Ext2/3 tree builds.
#include "wizard/rules/FileSystemTreeBuild.h"

#include <cstring>

#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/FileSystemType.h"
#include "engine/ntfs/NTFSVolumeTree.h"

namespace {

struct BuilderRow {
    const char* name;
    TreeBuilderKind kind;
};

constexpr BuilderRow kBuilders[] = {
    {"NTFS", TreeBuilderKind::kNtfs},   {"FAT12", TreeBuilderKind::kFat},  {"FAT16", TreeBuilderKind::kFat},
    {"FAT32", TreeBuilderKind::kFat32}, {"EXFAT", TreeBuilderKind::kExFat}, {"EXT2", TreeBuilderKind::kExt2},
    {"EXT3", TreeBuilderKind::kExt2},
};

CFileNode* BuildFat(IStorageDevice* device, IDIRBuildCallback* callback, const velta::JobRunner& runner,
                    uint32_t volumeType) {
    FATTreeBuildRequest request;
    request.callback = callback;
    request.device = device;
    request.startSector = 0;
    // The boot-sector bits of the type, and the FAT copies the scan settings allow.
    request.evidenceFlags = FATEvidenceForVolumeType(volumeType);
    return StartQuickFATBuild(&request, runner);
}

}  // namespace

TreeBuilderKind TreeBuilderForFileSystem(const char* name) {
    if (name == nullptr) return TreeBuilderKind::kNone;
    for (const BuilderRow& row : kBuilders) {
        if (std::strcmp(row.name, name) == 0) return row.kind;
    }
    return TreeBuilderKind::kNone;
}

FileSystemTreeBuild BuildFileSystemTree(uint32_t fileSystemType, IStorageDevice* device, IDIRBuildCallback* callback,
                                        const velta::JobRunner& runner) {
    FileSystemTreeBuild out;
    if (device == nullptr) return out;
    switch (TreeBuilderForFileSystem(FileSystemTypeName(fileSystemType))) {
        case TreeBuilderKind::kNone:
            return out;
        case TreeBuilderKind::kNtfs: {
            NTFSScanRequest request;
            NTFSTreeResult tree = StartNTFSScan(request, device, callback, runner);
            if (tree.ok()) out.root.reset(tree.value());
            else if (tree.reason() != nullptr) out.failure = tree.reason();
            break;
        }
        case TreeBuilderKind::kFat:
            out.root.reset(BuildFat(device, callback, runner, fileSystemType == kFsFat12 ? kFsFat12 : kFsFat16));
            break;
        case TreeBuilderKind::kFat32:
            out.root.reset(BuildFat(device, callback, runner, kFsFat32));
            break;
        case TreeBuilderKind::kExFat:
            out.root.reset(BuildFat(device, callback, runner, kFsExFat));
            break;
        case TreeBuilderKind::kExt2: {
            Ext2TreeBuildRequest request;
            out.root.reset(RunExt2TreeBuilder(device, callback, &request, runner));
            if (!out.root) out.failure = request.openFailure;
            break;
        }
    }
    // The progress dialog's answer once the build is over: a cancel confirmed at any time drops what was built.
    if (IsCancelledBy(callback)) {
        out.cancelled = true;
        out.root.reset();
        out.failure.clear();
    }
    return out;
}
