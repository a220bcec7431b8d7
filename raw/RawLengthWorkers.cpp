// Hits are handed out one at a time, oldest batch first, so a long walk holds up no other worker; a batch's archive
// hits go out together once those of the batch before are measured.
#include "RawLengthWorkers.h"

#include <system_error>

#include "AnalyserCalls.h"
#include "IRawFileAnalyser.h"
#include "SectorWindowReader.h"
#include "platform/Log.h"

namespace {

uint64_t WindowEndByte(RawLengthBatch& batch) {
    return (batch.window.GetStartSector() + batch.window.GetTotalSectors()) * kSectorSize;
}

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
    if (hit.size != 0 && (hit.size >= WindowEndByte(batch) - hit.startSector * kSectorSize || CrossesDamage(batch, hit.startSector, hit.size))) {
        hit.size = 0;
    }
}

// The open walk goes on over the batch's window from where it stood; it stays open when the window ended first.
void WalkOn(RawLengthBatch& batch, RawArchiveTurns& turns) {
    RawArchiveTurns::OpenWalk& open = turns.open;
    CRawFileInfo& hit = *open.hit;
    const uint64_t from = open.walk.at;
    const RawWalkOutcome outcome = CallWalkLength(*hit.analyser, hit, &batch.window, open.walk);
    const uint64_t reached = outcome == RawWalkOutcome::Measured ? hit.size : open.walk.at;
    if (reached > from && CrossesDamage(batch, hit.startSector + from / kSectorSize, reached - from)) open.damaged = true;
    const uint64_t startByte = hit.startSector * kSectorSize;
    if (outcome == RawWalkOutcome::OutOfBytes) {
        turns.members.NoteArchive(hit, startByte + open.walk.at);
        return;
    }
    if (outcome != RawWalkOutcome::Measured || open.damaged) hit.size = 0;
    turns.members.NoteArchive(hit, hit.size != 0 ? startByte + hit.size : WindowEndByte(batch));
    open = {};
}

void DropOpenWalk(RawArchiveTurns& turns) {
    if (turns.open.hit != nullptr) turns.open.hit->size = 0;
    turns.open = {};
}

// The open walk goes on when the batch's oldest block holds its place, and so reads each block once; a walk the ring
// has moved past (it could not get past one window) is left for the tree to measure.
void WalkOnWhenDue(RawLengthBatch& batch, RawArchiveTurns& turns) {
    if (turns.open.hit == nullptr) return;
    const uint64_t atSector = turns.open.hit->startSector + turns.open.walk.at / kSectorSize;
    if (atSector < batch.window.GetStartSector()) {
        DropOpenWalk(turns);
    } else if (atSector < batch.dueEndSector) {
        WalkOn(batch, turns);
    }
}

// The archive hits in the batch's turn. A member of the archive before it is not measured: its walk would only go
// over that archive's records again. An archive the ring could not measure holds back its members as far as the
// ring reached: the tree measures it over the device and then knows them. One whose walk can go on holds them back
// as far as it went.
void MeasureArchiveHits(RawLengthBatch& batch) {
    if (batch.archives == nullptr) {
        for (CRawFileInfo* hit : batch.archiveHits) MeasureHit(batch, *hit);
        return;
    }
    RawArchiveTurns& turns = *batch.archives;
    turns.Wait(batch.archiveTurn);
    WalkOnWhenDue(batch, turns);
    RawArchiveMembers& members = turns.members;
    for (CRawFileInfo* hit : batch.archiveHits) {
        if (members.IsMember(*hit)) continue;
        if (hit->analyser != nullptr && hit->analyser->WalksOn()) {
            DropOpenWalk(turns);
            turns.open.hit = hit;
            WalkOn(batch, turns);
            continue;
        }
        MeasureHit(batch, *hit);
        members.NoteArchive(*hit, hit->size != 0 ? hit->startSector * kSectorSize + hit->size : WindowEndByte(batch));
    }
    turns.End();
}

void MeasureBatchItem(RawLengthBatch& batch, size_t index) {
    if (index < batch.hits.size()) {
        MeasureHit(batch, *batch.hits[index]);
    } else {
        MeasureArchiveHits(batch);
    }
}

}  // namespace

size_t RawLengthBatchItems(const RawLengthBatch& batch) {
    const bool archiveItem = !batch.archiveHits.empty() || batch.archiveTurn != RawArchiveTurns::kNoTurn;
    return batch.hits.size() + (archiveItem ? 1 : 0);
}

bool RawLengthItemReady(const RawLengthBatch& batch, size_t index) {
    return index < batch.hits.size() || batch.archives == nullptr || batch.archives->Ended(batch.archiveTurn);
}

void MeasureRawLengthBatch(RawLengthBatch& batch) {
    for (size_t i = 0; i < RawLengthBatchItems(batch); ++i) MeasureBatchItem(batch, i);
}

void FinishOpenArchiveWalk(RawArchiveTurns& turns, IStorageDevice* device) {
    RawArchiveTurns::OpenWalk& open = turns.open;
    if (open.hit == nullptr) return;
    // A walk over unreadable sectors of the ring saw zeros there: the tree reads them again.
    if (device == nullptr || open.damaged) {
        DropOpenWalk(turns);
        return;
    }
    const RawWindowHelperScope helper;
    if (CallWalkLength(*open.hit->analyser, *open.hit, device, open.walk) != RawWalkOutcome::Measured) open.hit->size = 0;
    open = {};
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
    if (RawLengthBatchItems(batch) == 0) return;
    auto pending = std::make_unique<Pending>();
    pending->unfinished = RawLengthBatchItems(batch);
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
            if (p->next < RawLengthBatchItems(p->batch) && RawLengthItemReady(p->batch, p->next)) {
                batch = p.get();
                break;
            }
        }
        if (batch != nullptr && m_dropping) {
            // What nobody has taken stays unmeasured.
            for (const auto& p : m_pending) {
                p->unfinished -= RawLengthBatchItems(p->batch) - p->next;
                p->next = RawLengthBatchItems(p->batch);
            }
            DropFinished();
            continue;
        }
        if (batch == nullptr) {
            if (m_stopping) return;
            m_work.wait(lock);
            continue;
        }
        const size_t index = batch->next++;
        lock.unlock();
        MeasureBatchItem(batch->batch, index);
        lock.lock();
        // The next batch's archive hits may be taken now.
        if (index >= batch->batch.hits.size()) m_work.notify_all();
        if (--batch->unfinished == 0) DropFinished();
    }
}
