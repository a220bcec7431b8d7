// Blocks move through a few slots: the loader fills a free one, the searchers take it in list order, and once the
// last one is done the loader reports it and frees it.
#include "SearchBlockPipeline.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "SearcherFault.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/Log.h"

namespace {

// On threads: how far the first searcher may run ahead of the last one, in blocks.
constexpr size_t kBlockSlots = 16;
constexpr std::chrono::milliseconds kCancelPoll{20};

void AddCounters(SearchStats& to, const SearchStats& from) {
    for (size_t k = 0; k < std::size(to.counters); ++k) to.counters[k] += from.counters[k];
}

}  // namespace

// Not every device may be read from two threads at once: the loads and the searchers' reads outside their block
// take turns.
class SearchBlockPipeline::SerializedReads : public IStorageDevice {
public:
    explicit SerializedReads(IStorageDevice* device) : m_device(device) {}
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_device->ReadSectors(buffer, firstSector, sectorCount);
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_device->ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    std::optional<uint64_t> GoneAtSector() override { return m_device->GoneAtSector(); }
    uint64_t GetTotalSectors() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_device->GetTotalSectors();
    }
    bool Open() override { return true; }
    bool Close() override { return true; }

private:
    IStorageDevice* m_device;
    std::mutex m_mutex;
};

struct SearchBlockPipeline::Slot {
    explicit Slot(IStorageDevice* device) : cache(device) {}
    CStorageDeviceWithCache cache;
    int64_t block = -1;       // the block it holds; -1 when free
    size_t stagesDone = 0;    // the searchers that had it, in list order
    bool skipped = false;     // a searcher threw on it: the rest skip it and it is not reported
    bool result = false;      // the last searcher's answer
    std::string log;          // on threads: the searchers' lines for it, in list order
    std::vector<SearchStats> counters;  // on threads: each searcher's counters once it had the block
};

struct SearchBlockPipeline::Stage {
    Stage(IFileSystemSearchController* s, IStorageDevice* reads) : searcher(s), view(reads) {}
    IFileSystemSearchController* searcher;
    CStorageDeviceWithCache view;  // shows the block of the slot the searcher is at
    SearchStats counters;
    std::thread thread;
};

SearchBlockPipeline::SearchBlockPipeline(IStorageDevice* device, uint32_t blockSectors, bool onThreads)
    : m_reads(std::make_unique<SerializedReads>(device)), m_blockSectors(blockSectors), m_onThreads(onThreads) {
    m_ready = device != nullptr && blockSectors != 0;
    const size_t slots = onThreads ? kBlockSlots : 1;
    for (size_t i = 0; i < slots && m_ready; ++i) {
        m_slots.push_back(std::make_unique<Slot>(m_reads.get()));
        m_ready = m_slots.back()->cache.SetBlockSize(blockSectors);
    }
}

SearchBlockPipeline::~SearchBlockPipeline() { StopStages(); }

IStorageDevice* SearchBlockPipeline::AddSearcher(IFileSystemSearchController* searcher) {
    m_stages.push_back(std::make_unique<Stage>(searcher, m_reads.get()));
    Stage& stage = *m_stages.back();
    if (!stage.view.SetBlockSize(m_blockSectors)) m_ready = false;
    return &stage.view;
}

void SearchBlockPipeline::RemoveSearcher(IFileSystemSearchController* searcher) {
    std::erase_if(m_stages, [searcher](const std::unique_ptr<Stage>& s) { return s->searcher == searcher; });
}

bool SearchBlockPipeline::Run(uint64_t total, SearchStats& stats, IIntelligentSearchCallback* callback) {
    m_total = total;
    const uint64_t blocks = total / m_blockSectors + (total % m_blockSectors != 0 ? 1 : 0);
    m_callback = callback;
    if (m_onThreads && StartStages()) return RunOnThreads(blocks, stats, callback);
    return RunInTurn(blocks, stats, callback);
}

bool SearchBlockPipeline::DeviceGone() { return m_reads->GoneAtSector().has_value(); }

void SearchBlockPipeline::Reset(Slot& slot, uint64_t block) {
    slot.stagesDone = 0;
    slot.skipped = false;
    slot.result = false;
    slot.block = static_cast<int64_t>(block);
}

bool SearchBlockPipeline::TakeTurn(Stage& stage, Slot& slot, SearchStats* counters, bool keepLog) {
    const uint64_t first = static_cast<uint64_t>(slot.block) * m_blockSectors;
    const uint64_t count = std::min<uint64_t>(m_blockSectors, m_total - first);
    stage.view.ShowLoadedBlockOf(slot.cache);
    bool result = false;
    std::string log;
    bool contained = true;
    try {
        std::optional<velta::LogCapture> capture;
        if (keepLog) capture.emplace(log);
        contained = ContainSearcherFault("AnalyzeSectors", [&] { result = stage.searcher->AnalyzeSectors(first, count, counters); });
    } catch (...) {
        if (!keepLog) throw;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_fault) m_fault = std::current_exception();
            m_stopAt = std::min(m_stopAt, static_cast<uint64_t>(slot.block));
        }
        m_changed.notify_all();
        return false;
    }
    if (keepLog) {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot.log += log;
    }
    if (!contained) {
        // The rest of the searchers skip this block only.
        slot.skipped = true;
        return false;
    }
    return result;
}

bool SearchBlockPipeline::RunInTurn(uint64_t blocks, SearchStats& stats, IIntelligentSearchCallback* callback) {
    Slot& slot = *m_slots.front();
    for (uint64_t i = 0; i < blocks; ++i) {
        if (IsCancelledBy(callback)) return false;
        if (DeviceGone()) return true;
        slot.cache.LoadBlock(i);
        // A block read after the device went is zeros, not what it holds: the pass ends with what it found.
        if (DeviceGone()) return true;
        Reset(slot, i);
        bool result = false;
        for (auto& stage : m_stages) {
            result = TakeTurn(*stage, slot, &stats, false);
            if (slot.skipped) break;
        }
        if (result && callback != nullptr) {
            callback->SetStats(&stats);
            callback->SetProgress(i);
            callback->PumpMessages();
        }
    }
    return true;
}

bool SearchBlockPipeline::StartStages() {
    for (auto& slot : m_slots) slot->counters.assign(m_stages.size(), SearchStats());
    for (size_t i = 0; i < m_stages.size(); ++i) {
        try {
            m_stages[i]->thread = std::thread([this, i] { RunStage(i); });
        } catch (const std::system_error& e) {
            LogInfo("Failed to start a worker thread: %s", e.what());
            // Nothing is loaded yet: the started ones end at once, and the pass runs on this thread.
            StopStages();
            m_loadingEnded = false;
            return false;
        }
    }
    return true;
}

void SearchBlockPipeline::StopStages() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadingEnded = true;
    }
    m_changed.notify_all();
    for (auto& stage : m_stages) {
        if (stage->thread.joinable()) stage->thread.join();
    }
}

bool SearchBlockPipeline::IsReady(const Slot& slot, uint64_t block, size_t stage) const {
    return slot.block == static_cast<int64_t>(block) && slot.stagesDone == stage;
}

void SearchBlockPipeline::RunStage(size_t index) {
    Stage& stage = *m_stages[index];
    for (uint64_t block = 0;; ++block) {
        Slot& slot = *m_slots[block % m_slots.size()];
        // The first searcher asks before each block, as the loop on one thread does: a cancel ends the pass there.
        if (index == 0 && IsCancelledBy(m_callback)) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopAt = std::min(m_stopAt, block);
                m_cancelSeen = true;
            }
            m_changed.notify_all();
            return;
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                return IsReady(slot, block, index) || block >= m_stopAt || (m_loadingEnded && block >= m_loaded);
            });
            if (block >= m_stopAt || !IsReady(slot, block, index)) return;
            if (index == 0) m_firstSearcherNext = block + 1;
        }
        // The earlier searchers are done with the slot, and the loader waits for the later ones.
        const bool result = slot.skipped ? false : TakeTurn(stage, slot, &stage.counters, true);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (block >= m_stopAt) return;
            slot.counters[index] = stage.counters;
            slot.result = result;
            ++slot.stagesDone;
        }
        m_changed.notify_all();
    }
}

bool SearchBlockPipeline::RunOnThreads(uint64_t blocks, SearchStats& stats, IIntelligentSearchCallback* callback) {
    const SearchStats base = stats;
    const size_t stages = m_stages.size();
    const size_t slots = m_slots.size();
    bool cancelled = false;
    uint64_t next = 0, reported = 0;
    for (;;) {
        // A cancel ends the pass after the blocks the first searcher has begun: every searcher still has those.
        if (!cancelled && IsCancelledBy(callback)) {
            cancelled = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopAt = std::min(m_stopAt, m_firstSearcherNext);
            }
            m_changed.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            cancelled = cancelled || m_cancelSeen;
        }
        Slot* done = nullptr;
        Slot* free = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto loadable = [&] { return next < blocks && m_stopAt == UINT64_MAX && m_slots[next % slots]->block < 0; };
            const auto finished = [&] { return reported < next && m_slots[reported % slots]->stagesDone == stages; };
            const auto ready = [&] { return reported >= m_stopAt || finished() || loadable() || reported == next; };
            // Woken now and then to see a cancel while the searchers are busy.
            if (!m_changed.wait_for(lock, kCancelPoll, ready)) continue;
            if (finished()) done = m_slots[reported % slots].get();
            else if (reported >= m_stopAt) break;
            else if (loadable()) free = m_slots[next % slots].get();
            else break;
        }
        if (done != nullptr) {
            // Only this thread touches a block all searchers are done with.
            velta::WriteLogText(done->log);
            done->log.clear();
            if (!done->skipped && done->result) {
                stats = base;
                for (const SearchStats& c : done->counters) AddCounters(stats, c);
                if (callback != nullptr) {
                    callback->SetStats(&stats);
                    callback->SetProgress(reported);
                    callback->PumpMessages();
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                done->block = -1;
            }
            ++reported;
            continue;
        }
        // No searcher looks at a free slot. Once the device is gone no block is loaded: the searchers finish the
        // ones they have and the pass ends.
        if (!DeviceGone()) free->cache.LoadBlock(next);
        if (DeviceGone()) {
            blocks = next;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Reset(*free, next);
            m_loaded = ++next;
        }
        m_changed.notify_all();
    }
    StopStages();
    // Every searcher's counters, as on one thread.
    stats = base;
    for (auto& stage : m_stages) AddCounters(stats, stage->counters);
    if (m_fault) std::rethrow_exception(m_fault);
    return !cancelled;
}
