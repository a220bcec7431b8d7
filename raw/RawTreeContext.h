// The "Raw Files" tree: a root, one folder per file type, the carved files in groups of 300.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;
class IIsClusterUsed;
class IIterator;
class IStorageDevice;

inline constexpr uint32_t kRawFilesPerGroup = 300;

struct RawTreeContext {
    RawTreeContext();
    ~RawTreeContext() = default;
    RawTreeContext(const RawTreeContext&) = delete;
    RawTreeContext& operator=(const RawTreeContext&) = delete;

    int built = 0;
    int finished = 0;
    CFileSystemNode* root = nullptr;  // handed to the caller as a handle, not owned
    std::vector<int> fileCounts;            // by type code
    std::vector<CFileNode*> typeFolders;    // by type code; null until the type's first file
    IStorageDevice* device = nullptr;
    IIterator* iterator = nullptr;
    IIsClusterUsed* clusterMap = nullptr;
    IDIRBuildCallback* callback = nullptr;
    std::atomic<int> done{0};
};

// The tree of the hits, or null when the settings ask for no RAW files or the root cannot be made. Hits that
// start in a cluster the map marks used are left out; hits without a length are measured over device, which is
// the device their start sectors count on. Waits while a scan holds the analysers' window buffer.
FileTreeHandle<CFileNode> BuildRAWTree(RawTreeContext* ctx, IStorageDevice* device, IIterator* hits,
                                       IIsClusterUsed* clusterMap, IDIRBuildCallback* callback);

// With threaded 0 the same as BuildRAWTree; otherwise BuildRAWTree runs as a job through runner (an empty runner
// starts a thread and joins it). Null when no thread could be started.
FileTreeHandle<CFileNode> StartRAWTreeBuild(IDIRBuildCallback* callback, IIsClusterUsed* clusterMap,
                                            RawTreeContext* ctx, IStorageDevice* device, IIterator* hits, int threaded,
                                            const velta::JobRunner& runner = {});

// The hits whose start sector lies in no used cluster (all of them without a map).
int CountHitsOutsideUsedClusters(IIterator* hits, IIsClusterUsed* clusterMap);
