// The found-file tree of an NTFS volume read through its own master file table: the deleted-file mode's scan.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/search/CSearchedPartitionInfo.h"

class CFileSystemNode;
class IDIRBuildCallback;
class IStorageDevice;
struct NTFSTreeBuildContext;

struct NTFSScanRequest {
    NTFSTreeBuildContext* context = nullptr;
    CSearchedPartitionInfo info;  // type 7, score 1; the build sets its geometry
    IStorageDevice* device = nullptr;
    IDIRBuildCallback* callback = nullptr;
    CFileSystemNode* root = nullptr;
    std::atomic<bool> done{false};
    // Why no tree came back, for the caller to show; empty when one did or the build was cancelled.
    std::string failure;
};

// Called on the waiting thread until the worker ends (the program runs its event loop there); may be empty.
using MessagePump = std::function<void()>;

// Checks the boot sector (sector 0, the last sector only when sector 0 cannot be read), then builds the tree on a
// worker thread while the caller waits. Null when the volume is not NTFS, nothing was found or it was cancelled.
CFileSystemNode* StartNTFSScan(NTFSScanRequest& request, IStorageDevice* device, IDIRBuildCallback* callback,
                               const MessagePump& pump = {});
// The worker's body.
CFileSystemNode* BuildNTFSTree(IStorageDevice* device, NTFSScanRequest& request, CSearchedPartitionInfo& info,
                               IDIRBuildCallback* callback);
