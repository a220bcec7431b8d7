// The one pass of a deep scan: every block of the device, read once through a cache, offered to every searcher.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "IFileSystemSearchController.h"
#include "SearchStats.h"

class CFileNode;
class IDIRBuildCallback;
class IIntelligentSearchCallback;
class IStorageDevice;

inline constexpr uint32_t kSearchBlockSectors = 1000;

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

    // The worker's body: prepare, the block loop, EndSearch, the summary. False when no block cache could be made.
    bool IntelligentSearchThread();
    bool IsDone() const { return done.load() != 0; }
    // Blocks until the worker has set done.
    void WaitUntilDone();

    SearchControllerList controllers;
    IStorageDevice* device = nullptr;
    std::unique_ptr<SearchStats> stats;
    IIntelligentSearchCallback* callback = nullptr;
    std::atomic<uint32_t> done{0};

private:
    void SetDone();

    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
};

// Runs the pass on a worker thread and waits for it without spinning; false (nothing touched) when the thread
// cannot be started.
bool RunIntelligentSearch(IIntelligentSearchCallback* callback, CIntelligentSearchController* search);

// Calls SetRawFileInfoList on every searcher of the list.
void SetRawFileInfoListForAll(SearchControllerList& controllers, CRawFileInfoList* hits);

// The tree of the first searcher that supports the candidate's file system (null when that one builds nothing, or
// when none supports it).
CFileNode* BuildFileTreeByFsType(SearchControllerList& controllers, CSearchedPartitionInfo* candidate,
                                 IStorageDevice* device, int partitionIndex, IDIRBuildCallback* callback);
