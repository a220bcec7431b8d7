// The one pass of a deep scan: every block of the device, read once through a cache, offered to every searcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "IFileSystemSearchController.h"
#include "SearchStats.h"
#include "platform/WorkerJob.h"

class IDIRBuildCallback;
class IIntelligentSearchCallback;
class IStorageDevice;

inline constexpr uint32_t kSearchBlockSectors = 1000;
// A device of fewer blocks is scanned on one thread unless a count was set: starting the threads and filling their
// buffers takes longer than such a device takes to scan.
inline constexpr uint64_t kThreadedPassMinBlocks = 512;

using SearchControllerList = std::vector<IFileSystemSearchController*>;

class CIntelligentSearchController : public IContainerofFileSystemSearchController {
public:
    CIntelligentSearchController();
    ~CIntelligentSearchController() override = default;
    CIntelligentSearchController(const CIntelligentSearchController&) = delete;
    CIntelligentSearchController& operator=(const CIntelligentSearchController&) = delete;

    // Not owned, except that a searcher whose Prepare fails is deleted by the pass.
    void AddController(IFileSystemSearchController* controller) override { controllers.push_back(controller); }
    void SetDevice(IStorageDevice* scanned) { device = scanned; }
    // More than one: every searcher has the blocks on a thread of its own and may use that many for its own work.
    // What a scan finds does not depend on it. Unset (and without VELTA_SCAN_THREADS): every processor, or one
    // thread for a small device.
    void SetThreads(unsigned count) { threads = count != 0 ? count : 1; }
    unsigned ThreadsFor(uint64_t blocks) const;

    // The pass itself, on the calling thread: prepare, the block loop, EndSearch, the summary; sets done at the
    // end. False when no block cache could be made.
    bool IntelligentSearchThread();
    bool IsDone() const { return done.load() != 0; }

    SearchControllerList controllers;
    IStorageDevice* device = nullptr;
    std::unique_ptr<SearchStats> stats;
    IIntelligentSearchCallback* callback = nullptr;
    std::atomic<uint32_t> done{0};
    unsigned threads;  // 0 until set
};

// Runs the pass through runner while the caller waits in its own way (an empty runner: a worker thread, joined);
// false (nothing touched) when no thread could be started.
bool RunIntelligentSearch(IIntelligentSearchCallback* callback, CIntelligentSearchController* search,
                          const velta::JobRunner& runner = {});

// Calls SetRawFileInfoList on every searcher of the list.
void SetRawFileInfoListForAll(SearchControllerList& controllers, CRawFileInfoList* hits);

// The tree of the first searcher that supports the candidate's file system (null when that one builds nothing, or
// when none supports it).
FileTreeHandle<CFileNode> BuildFileTreeByFsType(SearchControllerList& controllers, CSearchedPartitionInfo* candidate,
                                                IStorageDevice* device, int partitionIndex,
                                                IDIRBuildCallback* callback);
