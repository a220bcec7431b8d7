// Copies found files out of a device: one file to a path, or every ticked file of a tree into a dated folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RecoveryContext.h"
#include "platform/WorkerJob.h"

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

inline constexpr size_t kCreatedFolderSize = 520;
inline constexpr const char* kRecoveredDataName = "Recovered data";

// What both recoveries keep for their caller: what to recover from, and how it went.
struct RecoveryJob {
    std::atomic<int> result{kRecoverDone};
    std::atomic<int> threadResult{0};  // the answer of the job's function
    IFileRecoverCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    CFileNode* node = nullptr;
    NtfsValueReaders readers{};  // handed to the recovery context
};

// A single-file recovery, owned by the caller.
struct RecoverFileJob : RecoveryJob {
    std::string targetPath;
    int targetDescriptor = -1;  // when set, the file goes into this open file (emptied) instead of targetPath
};

// A tree recovery, owned by the caller.
struct RecoverTreeJob : RecoveryJob {
    std::string outputFolder;
    std::string createdFolder;  // the dated folder's full path once made
    std::atomic<int> filesRecovered{0};
    std::atomic<int> filesFailed{0};
    // Each file that failed, with the reason the log gives, in the order written; read once the job is over.
    struct FailedFile {
        const CFileNode* node;
        std::string reason;
        int systemError = 0;  // errno of a failed write to the target; 0 when the failure was not the target's
        std::string keptAs;   // the name its written part was set aside under, in its folder
        bool cut = false;     // it could not be written whole and left its own name (kept as keptAs, or removed)
    };
    std::vector<FailedFile> failedFiles;
};

// Writes job.node to job.targetPath (created or emptied) under the node's lock; true when the result is 0.
bool RecoverFileToPath(RecoverFileJob& job);

// Every ticked file under job.node into job.outputFolder/"Recovered data Y-M-D-h-m-s"/ with the folders between,
// here. 1 when the tree was walked, 0 when the root is not ticked or the folder could not be made; job.result
// then tells done (0) or cancelled (2). The walk ends once the device is gone (its GoneAtSector tells).
int RecoverTreeToFolder(RecoverTreeJob& job);

// Fills the job and runs RecoverFileToPath here, or through runner (empty: a worker thread) while this thread waits.
// False when the file was not written or no worker could start.
bool RecoverOneFile(IFileRecoverCallback* callback, IStorageDevice* device, RecoverFileJob& job, CFileNode* node,
                    const char* targetPath, bool useThread, const velta::JobRunner& runner = {});

// Fills the job and runs RecoverTreeToFolder through runner (empty: a worker thread) while this thread waits; its
// answer, or 0 when no worker could start. createdFolder (may be null) receives the dated folder's path, cut to
// 520 bytes.
int RecoverCheckedTree(IFileRecoverCallback* callback, IStorageDevice* device, RecoverTreeJob& job, CFileNode* node,
                       const char* outputFolder, char* createdFolder, const velta::JobRunner& runner = {});

// One file to a path (created or emptied, never through a link): 0 done, 1 failed, 2 cancelled.
int WriteRecoveredFile(CFileNode* node, RecoveryContext& context, const char* targetPath);

// A failed file's reason with what became of its written part, as the log and velta-probe say it.
std::string FailureText(const RecoverTreeJob::FailedFile& failed);

// The files of a subtree that a tree recovery would write (ticked, not folders).
int CountCheckedFiles(CFileNode* node);
