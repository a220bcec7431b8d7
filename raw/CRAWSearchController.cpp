// The RAW searcher's block step: identify, record, and measure the hits that the oldest ring block holds.
#include "CRAWSearchController.h"

#include <cstring>
#include <memory>

#include "AnalyserCalls.h"
#include "IRawFileAnalyser.h"
#include "RawAnalyserRegistry.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/RawFileType.h"
#include "storage/device/CStorageDeviceWithCache.h"

namespace {

bool LeadingBytesZero(SectorBytes sector) {
    static const uint8_t kZero[8] = {};
    return std::memcmp(sector.data(), kZero, sizeof kZero) == 0;
}

}  // namespace

CRAWSearchController::~CRAWSearchController() {
    m_workers.Finish(true);
    m_pendingHits.clear();
    m_ringWindow.Close();
}

bool CRAWSearchController::Prepare() {
    if (m_stepSectors == 0) return false;
    // Workers of an earlier scan would still measure with the analysers the rebuild below replaces.
    m_workers.Finish(true);
    if (!m_lease) m_lease = std::make_unique<RawWindowLease>(RawWindowLease::Mode::Wait);
    // The analysers that earlier hits point to go away with the rebuild.
    if (m_hitList != nullptr) m_hitList->ForgetAnalysers();
    RefreshRawAnalyserRegistry(GetRawAnalyserRegistry(), &GetScanSettings()->selectedRawTypes);
    m_pendingHits.clear();
    m_damagedBlocks.clear();
    m_archives.Reset();
    m_cancelled = false;
    m_appendedBlocks = 0;
    m_nextSector = 0;
    const bool workers = m_threads > 1;
    // The ring gives the analysers' windows in place, also where one wraps round its end; with workers it keeps the
    // blocks that the windows they measure over still hold.
    if (!m_ringWindow.Setup(0, m_stepSectors, kRawRingBlocks, kRawWindowBufferSectors, workers ? kRawSpareRingBlocks : 0)) {
        return false;
    }
    m_zeroBlock = MakeZeroedBuffer(static_cast<size_t>(m_stepSectors) * kSectorSize);
    if (m_zeroBlock == nullptr) return false;
    if (workers) m_workers.Start(m_threads);
    return true;
}

void CRAWSearchController::EndSearch() {
    // A device that went away ends the pass while the windows of its last hits were still filling. They are measured
    // as a read of the rest would have given it, over what was read and zeros after.
    if (!m_cancelled && m_zeroBlock && m_device != nullptr && m_device->GoneAtSector()) {
        for (uint64_t n = 0; n <= kRawRingBlocks && !m_pendingHits.empty(); ++n) {
            AppendToRing(m_zeroBlock.get(), m_nextSector, m_stepSectors, false);
            m_nextSector += m_stepSectors;
        }
    }
    m_workers.Finish(m_cancelled);
    const bool gone = m_device == nullptr || m_device->GoneAtSector();
    FinishOpenArchiveWalk(m_archives, m_cancelled || gone ? nullptr : m_device);
    m_pendingHits.clear();
    m_zeroBlock.reset();
    m_blockReader.Release();
    m_lease.reset();
}

bool CRAWSearchController::AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) {
    RawAnalyserList& registry = GetRawAnalyserRegistry();
    if (registry.empty()) return true;
    // More sectors than one block would overrun the block buffer.
    if (!m_zeroBlock || m_device == nullptr || m_hitList == nullptr || count > m_stepSectors) return false;
    // The ring takes whole blocks: zeros follow a short one.
    const uint8_t* buffer = m_blockReader.Read(m_device, firstSector, count, m_stepSectors);
    bool intact = true;
    if (buffer == nullptr) {
        buffer = m_zeroBlock.get();
        intact = false;
    }
    // The block cache reads a damaged block sector by sector and gives zeros for what it cannot read.
    if (auto* cache = dynamic_cast<CStorageDeviceWithCache*>(m_device); cache != nullptr && !cache->IsLoadedBlockIntact()) {
        intact = false;
    }

    if (!m_dispatch.IsOver(registry)) m_dispatch.Build(registry);

    std::unique_ptr<CRawFileInfo> spare;
    for (uint64_t i = 0; i < count; ++i) {
        const SectorBytes sector(buffer + i * kSectorSize, kSectorSize);
        if (LeadingBytesZero(sector)) continue;
        if (!spare) spare = std::make_unique<CRawFileInfo>();
        const auto ask = [&](IRawFileAnalyser& analyser) { return CallIdentify(analyser, sector, *spare); };
        IRawFileAnalyser* matched = nullptr;
        if (m_dispatch.Fits()) {
            matched = m_dispatch.FirstAnswering(sector, ask);
        } else {
            for (const auto& analyser : registry) {
                if (ask(*analyser)) {
                    matched = analyser.get();
                    break;
                }
            }
        }
        if (matched == nullptr) {
            // A refusing analyser may have written a type; the next sector starts clean.
            spare->typeCode = 0;
            spare->size = 0;
            continue;
        }
        CRawFileInfo* hit = spare.release();
        hit->startSector = firstSector + i;
        hit->analyser = matched;
        hit->analyserCode = static_cast<uint16_t>(matched->typeCode);
        m_hitList->Add(hit);
        if (stats != nullptr) {
            ++stats->At(SearchCounter::kFilesIdentified);
            ++stats->At(SearchCounter::kTotalFilesFound);
        }
        if (hit->size == 0 && !RawTypeMeasuredOnlyOnDevice(hit->typeCode)) m_pendingHits.push_back(hit);
    }

    AppendToRing(buffer, firstSector, count, intact);
    m_nextSector = firstSector + count;
    return true;
}

void CRAWSearchController::AppendToRing(const uint8_t* buffer, uint64_t firstSector, uint64_t count, bool intact) {
    if (m_ringWindow.IsFull()) MeasurePendingHits(count);
    // The block goes where the oldest spare one lay: the windows that still held that one must be measured.
    if (m_workers.Running() && m_appendedBlocks >= kRawSpareRingBlocks) m_workers.WaitThrough(m_appendedBlocks - kRawSpareRingBlocks);
    m_ringWindow.AppendBlock(buffer);
    ++m_appendedBlocks;
    while (!m_damagedBlocks.empty() && m_damagedBlocks.front().first < m_ringWindow.GetStartSector()) m_damagedBlocks.pop_front();
    if (!intact) m_damagedBlocks.emplace_back(firstSector, m_stepSectors);
}

void CRAWSearchController::MeasurePendingHits(uint64_t count) {
    RawLengthBatch batch;
    batch.block = m_appendedBlocks;
    const uint64_t ringStart = m_ringWindow.GetStartSector();
    while (!m_pendingHits.empty() && m_pendingHits.front()->startSector <= ringStart + count - 1) {
        CRawFileInfo* hit = m_pendingHits.front();
        m_pendingHits.pop_front();
        (RawArchiveMembers::FamilyOf(*hit) != RawArchiveMembers::Family::None ? batch.archiveHits : batch.hits).push_back(hit);
    }
    // While an archive's walk may be open every block gets a turn, for the walk to go on in when it is due.
    const bool archiveTurn = !batch.archiveHits.empty() || m_archives.WalkMayBeOpen();
    if (batch.hits.empty() && !archiveTurn) return;
    if (archiveTurn) batch.archiveTurn = m_archives.Take();
    batch.dueEndSector = ringStart + count;
    batch.window = m_ringWindow.View();
    batch.damaged.assign(m_damagedBlocks.begin(), m_damagedBlocks.end());
    batch.archives = &m_archives;
    if (m_workers.Running()) {
        m_workers.Queue(std::move(batch));
    } else {
        // The block may come on another thread than the one that holds the lease since Prepare.
        const RawWindowHelperScope helper;
        MeasureRawLengthBatch(batch);
    }
}
