// The opener table: each file system's probe row with its quick-tree builder.
#include "FileSystemOpeners.h"

#include <vector>

#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Adapts the FAT builder to the signature the table's rows share. It is the one builder here that
// uses the type code, and it passes on no reason: a null root with an empty failure is all the
// caller gets.
QuickTreeBuild BuildFat(uint32_t type, IStorageDevice* volume, IDIRBuildCallback* callback,
                        const velta::JobRunner& runner) {
    FATTreeBuildRequest request;
    request.callback = callback;
    request.device = volume;
    request.startSector = 0;
    // The boot-sector bits of the type, and the FAT copies the scan settings allow.
    request.evidenceFlags = FATEvidenceForVolumeType(type);
    QuickTreeBuild out;
    out.root = StartQuickFATBuild(&request, runner);
    return out;
}

QuickTreeBuild BuildNtfs(uint32_t, IStorageDevice* volume, IDIRBuildCallback* callback,
                         const velta::JobRunner& runner) {
    NTFSScanRequest request;
    NTFSTreeResult tree = StartNTFSScan(request, volume, callback, runner);
    QuickTreeBuild out;
    // The result holds either a tree or a reason, so value() is taken only after ok().
    if (tree.ok()) out.root = std::move(tree.value());
    else out.failure = tree.reason();
    return out;
}

QuickTreeBuild BuildExt2(uint32_t, IStorageDevice* volume, IDIRBuildCallback* callback,
                         const velta::JobRunner& runner) {
    Ext2TreeBuildRequest request;
    QuickTreeBuild out;
    out.root = RunExt2TreeBuilder(volume, callback, &request, runner);
    // The request also carries results back. What was left unread is copied even when a tree was
    // built, so an incomplete tree can be told from a full one.
    out.unreadFeatures = request.unreadFeatures;
    out.unreadInodes = request.unreadInodes;
    if (!out.root) out.failure = request.openFailure;
    return out;
}

// A new family needs its own case here, or its row would silently get the FAT builder from the
// fallback below.
QuickTreeBuild (*BuilderOf(FileSystemFamily family))(uint32_t, IStorageDevice*, IDIRBuildCallback*, const velta::JobRunner&) {
    switch (family) {
    case FileSystemFamily::kFat: return BuildFat;
    case FileSystemFamily::kNtfs: return BuildNtfs;
    case FileSystemFamily::kExt2: return BuildExt2;
    }
    return BuildFat;
}

// The probe rows in their order, each with its builder.
const std::vector<FileSystemOpener>& Openers() {
    // Built once, on the first call, and never changed afterwards, so the spans, pointers and
    // references handed out below stay valid.
    static const std::vector<FileSystemOpener> openers = [] {
        std::vector<FileSystemOpener> rows;
        for (const FileSystemProbe& probe : FileSystemProbes()) rows.push_back(FileSystemOpener{probe, BuilderOf(probe.family)});
        return rows;
    }();
    return openers;
}

}  // namespace

std::span<const FileSystemOpener> FileSystemOpeners() { return Openers(); }

// The first row whose reads() accepts the code wins: for kFsExt3 the FAT and NTFS rows refuse and
// the Ext2 row is returned. Callers must check for null.
const FileSystemOpener* FileSystemOpenerFor(uint32_t type) {
    for (const FileSystemOpener& opener : Openers()) {
        if (opener.reads(type)) return &opener;
    }
    return nullptr;
}

const FileSystemOpener& FileSystemOpenerOf(FileSystemFamily family) {
    for (const FileSystemOpener& opener : Openers()) {
        if (opener.family == family) return opener;
    }
    // Each named family has a row, so only a value outside the enum gets here, and it receives the
    // first row, FAT.
    return Openers().front();
}
