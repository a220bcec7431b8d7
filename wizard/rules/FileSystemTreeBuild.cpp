// The builder dispatch: the opener table's quick-tree builder for the volume's type.
#include "wizard/rules/FileSystemTreeBuild.h"

#include "engine/model/EngineCallbacks.h"
#include "engine/volume/FileSystemOpeners.h"

FileSystemTreeBuild BuildFileSystemTree(uint32_t fileSystemType, IStorageDevice* device, IDIRBuildCallback* callback,
                                        const velta::JobRunner& runner) {
    FileSystemTreeBuild out;
    if (device == nullptr) return out;
    const FileSystemOpener* opener = FileSystemOpenerFor(fileSystemType);
    if (opener == nullptr) return out;
    QuickTreeBuild built = opener->buildQuickTree(fileSystemType, device, callback, runner);
    out.root = std::move(built.root);
    out.failure = std::move(built.failure);
    // The progress dialog's answer once the build is over: a cancel confirmed at any time drops what was built.
    if (IsCancelledBy(callback)) {
        out.cancelled = true;
        out.root.reset();
        out.failure.clear();
    }
    return out;
}
