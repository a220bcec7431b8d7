// The found-file tree of an NTFS volume read through its own master file table: the deleted-file mode's scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/model/CFileNode.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "platform/Result.h"
#include "platform/WorkerJob.h"

class CFileSystemNode;
class IDIRBuildCallback;
class IStorageDevice;
struct NTFSTreeBuildContext;
struct NTFSNodeRecord;
class NTFSRunList;

struct NTFSScanRequest {
    NTFSTreeBuildContext* context = nullptr;
    CSearchedPartitionInfo info;  // type 7, score 1; the build sets its geometry
    IStorageDevice* device = nullptr;
    IDIRBuildCallback* callback = nullptr;
    CFileSystemNode* root = nullptr;
};

// The tree of a volume, owned, or why there is none (the reason is what a user is shown). A cancelled build, or one
// that found no worker thread to run on (logged), gives no tree and no error.
using NTFSTreeResult = velta::Result<FileTreeHandle<CFileSystemNode>>;

// Checks the boot sector (sector 0, the last sector only when sector 0 cannot be read), then runs ScanNTFSVolume
// through runner while the caller waits in its own way (an empty runner: a worker thread, joined).
NTFSTreeResult StartNTFSScan(NTFSScanRequest& request, IStorageDevice* device, IDIRBuildCallback* callback,
                             const velta::JobRunner& runner = {});
// The job StartNTFSScan runs, on the calling thread: the build, then no tree when it was cancelled, else the
// tree without its empty folders. Sets request.root.
NTFSTreeResult ScanNTFSVolume(NTFSScanRequest& request);
// The build itself.
NTFSTreeResult BuildNTFSTree(IStorageDevice* device, NTFSScanRequest& request, CSearchedPartitionInfo& info,
                             IDIRBuildCallback* callback);

// One FILE record as a node record, kept the way the deleted-file mode shows files: no metadata, no empty or huge
// files, no deleted file whose first sector no longer looks like its type. Extension records are looked up through
// mftRuns (records of spr sectors); without runs the record stands alone. Null when it is not kept.
std::unique_ptr<NTFSNodeRecord> MakeNTFSNodeRecord(uint8_t* record, size_t length, int64_t sector, int64_t number,
                                                   IStorageDevice* device, const NTFSRunList* mftRuns, uint32_t spr,
                                                   uint32_t spc, const CSearchedPartitionInfo& info);
