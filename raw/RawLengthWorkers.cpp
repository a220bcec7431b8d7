// Hits are handed out one at a time, oldest batch first, so a long walk holds up no other worker.
#include "RawLengthWorkers.h"

#include <system_error>

#include "AnalyserCalls.h"
#include "IRawFileAnalyser.h"
#include "SectorWindowReader.h"
#include "platform/Log.h"

namespace {

bool CrossesDamage(const RawLengthBatch& batch, uint64_t firstSector, uint64_t bytes) {
    const uint64_t end = firstSector + (bytes + kSectorSize - 1) / kSectorSize;
    for (const auto& [first, count] : batch.damaged) {
        if (first < end && firstSector < first + count) return true;
    }
    return false;
}

void MeasureHit(RawLengthBatch& batch, CRawFileInfo& hit) {
    if (hit.analyser == nullptr) return;
    CallDetermineLength(*hit.analyser, hit, &batch.window);
    // A walk that ran into the end of the ring saw only part of the file, and one across unreadable sectors saw
    // zeros there; the tree measures such hits again over the device.
    const uint64_t windowEndByte = (batch.window.GetStartSector() + batch.window.GetTotalSectors()) * kSectorSize;
    if (hit.size != 0 && (hit.size >= windowEndByte - hit.startSector * kSectorSize || CrossesDamage(batch, hit.startSector, hit.size))) {
        hit.size = 0;
    }
}

}  // namespace

void MeasureRawLengthBatch(RawLengthBatch& batch) {
    for (CRawFileInfo* hit : batch.hits) MeasureHit(batch, *hit);
}

bool RawLengthWorkers::Start(unsigned workers) {
    Finish(true);
    m_stopping = false;
    m_dropping = false;
    for (unsigned i = 0; i < workers; ++i) {
        try {
            m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error& e) {
            LogInfo("Failed to start a worker thread: %s", e.what());
            break;
        }
    }
    return !m_threads.empty();
}

void RawLengthWorkers::Queue(RawLengthBatch batch) {
    if (batch.hits.empty()) return;
    auto pending = std::make_unique<Pending>();
    pending->unfinished = batch.hits.size();
    pending->batch = std::move(batch);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(pending));
    }
    m_work.notify_all();
}

void RawLengthWorkers::WaitThrough(uint64_t last) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_pending.empty() || m_pending.front()->batch.block > last; });
}

void RawLengthWorkers::Finish(bool drop) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_dropping = drop;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    // Left unmeasured: their size stays 0, for the tree to measure over the device.
    m_pending.clear();
}

void RawLengthWorkers::DropFinished() {
    bool popped = false;
    while (!m_pending.empty() && m_pending.front()->unfinished == 0) {
        m_pending.pop_front();
        popped = true;
    }
    if (popped) m_done.notify_all();
}

void RawLengthWorkers::Work() {
    const RawWindowHelperScope helper;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Pending* batch = nullptr;
        for (const auto& p : m_pending) {
            if (p->next < p->batch.hits.size()) {
                batch = p.get();
                break;
            }
        }
        if (batch != nullptr && m_dropping) {
            // What nobody has taken stays unmeasured.
            for (const auto& p : m_pending) {
                p->unfinished -= p->batch.hits.size() - p->next;
                p->next = p->batch.hits.size();
            }
            DropFinished();
            continue;
        }
        if (batch == nullptr) {
            if (m_stopping) return;
            m_work.wait(lock);
            continue;
        }
        CRawFileInfo* hit = batch->batch.hits[batch->next++];
        lock.unlock();
        MeasureHit(batch->batch, *hit);
        lock.lock();
        if (--batch->unfinished == 0) DropFinished();
    }
}
