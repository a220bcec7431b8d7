// Measures the lengths of the RAW searcher's pending hits on worker threads, each hit over the ring window of the
// block it was due at, while the searcher goes on identifying the blocks after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/model/CRawFileInfo.h"
#include "RawArchiveMembers.h"
#include "storage/device/CBufferStorageDevice.h"

// Hits due at one block, measured over the window the ring held then.
struct RawLengthBatch {
    uint64_t block = 0;                 // the searcher's block count when the batch was made
    uint64_t dueEndSector = 0;          // one past the window's oldest block: the hits due are those before it
    std::vector<CRawFileInfo*> hits;    // not owned
    CBufferStorageDevice window;        // a view of the ring
    // Blocks of the window with sectors that could not be read: {first sector, count}.
    std::vector<std::pair<uint64_t, uint64_t>> damaged;
    // The tar and ZIP hits, measured in order by one worker in the batch's turn, after those of earlier batches.
    // A batch has a turn also without them while an archive's walk may be open, for the walk to go on in.
    std::vector<CRawFileInfo*> archiveHits;  // not owned
    uint64_t archiveTurn = RawArchiveTurns::kNoTurn;
    RawArchiveTurns* archives = nullptr;  // not owned
};

// What the workers hand out of a batch: each of its hits, and its archive hits as one.
size_t RawLengthBatchItems(const RawLengthBatch& batch);
// The item may be measured now: the archive hits only once those of the batches before have been, so that no worker
// waits for them while other hits could be measured.
bool RawLengthItemReady(const RawLengthBatch& batch, size_t index);

// Measures one batch's hits in order; what the searcher does itself when it has no workers.
void MeasureRawLengthBatch(RawLengthBatch& batch);
// At the end of a scan whose turns all ended: the walk still open goes on over device, where the ring ended, and the
// hit keeps the length it finds. device null (a cancelled scan, a device that went away): the walk is dropped and
// the tree measures the hit.
void FinishOpenArchiveWalk(RawArchiveTurns& turns, IStorageDevice* device);

class RawLengthWorkers {
public:
    RawLengthWorkers() = default;
    ~RawLengthWorkers() { Finish(true); }
    RawLengthWorkers(const RawLengthWorkers&) = delete;
    RawLengthWorkers& operator=(const RawLengthWorkers&) = delete;

    // False when no worker could be started; the searcher then measures on its own thread.
    bool Start(unsigned workers);
    bool Running() const { return !m_threads.empty(); }
    void Queue(RawLengthBatch batch);
    // Returns once every batch made at block `last` or before is measured: the ring may then overwrite what their
    // windows held.
    void WaitThrough(uint64_t last);
    // Waits for every batch, or with drop only for the hits being measured, leaving the rest unmeasured (a
    // cancelled scan); then ends the workers.
    void Finish(bool drop);

private:
    struct Pending {
        RawLengthBatch batch;
        size_t next = 0;        // the next hit to hand out
        size_t unfinished = 0;  // hits handed out or not, not yet measured
    };
    void Work();
    void DropFinished();

    std::mutex m_mutex;
    std::condition_variable m_work;  // a hit to measure, or the end
    std::condition_variable m_done;  // a batch finished
    std::deque<std::unique_ptr<Pending>> m_pending;  // in the order they were made
    bool m_stopping = false;
    bool m_dropping = false;
    std::vector<std::thread> m_threads;
};
