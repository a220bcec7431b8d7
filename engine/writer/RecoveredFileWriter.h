// Copies found files out of a device: one file to a path, or every ticked file of a tree into a dated folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

inline constexpr int kRecoverDone = 0;
inline constexpr int kRecoverFailed = 1;
inline constexpr int kRecoverCancelled = 2;

inline constexpr size_t kCreatedFolderSize = 520;
inline constexpr const char* kRecoveredDataName = "Recovered data";

// One call's view of the device: filled from each file's geometry before its runs are read.
struct RecoveryContext {
    IFileRecoverCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    int64_t cluster0Sector = 0;
    uint32_t sectorsPerCluster = 1;
};

// A single-file recovery, owned by the caller.
struct RecoverFileJob {
    std::atomic<int> result{kRecoverDone};
    std::atomic<bool> done{false};
    std::atomic<int> threadResult{0};
    IFileRecoverCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    CFileNode* node = nullptr;
    std::string targetPath;
};

// A tree recovery, owned by the caller.
struct RecoverTreeJob {
    std::atomic<int> result{kRecoverDone};
    std::atomic<bool> done{false};
    std::atomic<int> threadResult{0};
    IFileRecoverCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    CFileNode* node = nullptr;
    std::string outputFolder;
    std::string createdFolder;  // the dated folder's full path once made
    std::atomic<int> filesRecovered{0};
    std::atomic<int> filesFailed{0};
};

// Writes job.node to job.targetPath (created or emptied) under the node's lock; true when the result is 0.
bool RecoverFileToPath(RecoverFileJob& job);

// Called every 10 ms on the waiting thread until the worker ends (the program runs its event loop there).
using RecoverWaitPump = std::function<void()>;

// Fills the job and runs RecoverFileToPath here, or on a worker while this thread waits.
bool RecoverOneFile(IFileRecoverCallback* callback, IStorageDevice* device, RecoverFileJob& job, CFileNode* node,
                    const char* targetPath, bool useThread, const RecoverWaitPump& pump = {});

// Every ticked file under node into outputFolder/"Recovered data Y-M-D-h-m-s"/ with the folders between,
// on a worker while this thread waits. 1 when the tree was walked, 0 when the root is not ticked or the
// folder could not be made; job.result then tells done (0) or cancelled (2). createdFolder (may be null)
// receives the dated folder's path, cut to 520 bytes.
int RecoverCheckedTree(IFileRecoverCallback* callback, IStorageDevice* device, RecoverTreeJob& job, CFileNode* node,
                       const char* outputFolder, char* createdFolder, const RecoverWaitPump& pump = {});

// One file to a path (created or emptied, never through a link): 0 done, 1 failed, 2 cancelled.
int WriteRecoveredFile(CFileNode* node, RecoveryContext& context, const char* targetPath);

// The files of a subtree that a tree recovery would write (ticked, not folders).
int CountCheckedFiles(CFileNode* node);
