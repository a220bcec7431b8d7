// The deep scan's block loop: each block is loaded once and offered to every searcher in list order, then reported.
// On threads, every searcher has the blocks on a thread of its own while the calling thread loads and reports them;
// the log lines, counters, progress and skips after a fault are those of the loop on one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IFileSystemSearchController.h"
#include "SearchStats.h"
#include "storage/device/CStorageDeviceWithCache.h"

class IIntelligentSearchCallback;

class SearchBlockPipeline {
public:
    // device: the scanned device; blockSectors: the block size; onThreads: a thread for every searcher.
    SearchBlockPipeline(IStorageDevice* device, uint32_t blockSectors, bool onThreads);
    ~SearchBlockPipeline();
    SearchBlockPipeline(const SearchBlockPipeline&) = delete;
    SearchBlockPipeline& operator=(const SearchBlockPipeline&) = delete;

    bool Ready() const { return m_ready; }
    // The device a searcher is given: it shows the block the searcher is on.
    IStorageDevice* AddSearcher(IFileSystemSearchController* searcher);
    // A searcher that did not prepare leaves the pass.
    void RemoveSearcher(IFileSystemSearchController* searcher);

    // The pass over blocks [0, ceil(total / blockSectors)); false when it was cancelled. It ends early, true, once
    // the device is gone. Every searcher adds to
    // stats (on threads, a counter of its own that stats gets as each block is reported). In builds that see
    // faults a searcher's exception ends the pass after the blocks before it and comes out of here.
    bool Run(uint64_t total, SearchStats& stats, IIntelligentSearchCallback* callback);

private:
    struct Slot;
    struct Stage;
    bool RunInTurn(uint64_t blocks, SearchStats& stats, IIntelligentSearchCallback* callback);
    bool RunOnThreads(uint64_t blocks, SearchStats& stats, IIntelligentSearchCallback* callback);
    bool StartStages();
    void StopStages();
    void RunStage(size_t index);
    // One searcher's turn at the slot's block, adding to counters. With the log kept (on threads), a fault of a
    // build that sees faults is kept to end the pass and the answer is false; else it comes out.
    bool TakeTurn(Stage& stage, Slot& slot, SearchStats* counters, bool keepLog);
    // The slot holds block, loaded, for the first searcher.
    void Reset(Slot& slot, uint64_t block);
    bool IsReady(const Slot& slot, uint64_t block, size_t stage) const;
    bool DeviceGone();

    class SerializedReads;
    std::unique_ptr<SerializedReads> m_reads;
    uint32_t m_blockSectors;
    bool m_onThreads;
    uint64_t m_total = 0;
    IIntelligentSearchCallback* m_callback = nullptr;  // on threads, asked by the first searcher too
    bool m_ready = false;
    std::vector<std::unique_ptr<Stage>> m_stages;
    std::vector<std::unique_ptr<Slot>> m_slots;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_loaded = 0;         // blocks handed to the first searcher
    bool m_loadingEnded = false;   // no block comes after m_loaded
    uint64_t m_firstSearcherNext = 0;  // the first block the first searcher has not begun
    uint64_t m_stopAt = UINT64_MAX;    // a searcher's fault or a cancel stopped the pass at this block
    bool m_cancelSeen = false;         // the first searcher saw the cancel
    std::exception_ptr m_fault;
};
