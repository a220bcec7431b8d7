// The deep-scan searcher that carves: offers every sector to the analysers and measures hits over a ring of blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/model/CRawFileInfo.h"
#include "RawAnalyserRegistry.h"
#include "RawLengthWorkers.h"
#include "SectorWindowReader.h"
#include "engine/search/IFileSystemSearchController.h"
#include "storage/device/CBufferStorageDevice.h"
#include "storage/device/SearchBlockReader.h"
#include "storage/device/ZeroedBuffer.h"

inline constexpr uint64_t kRawRingBlocks = 20;
// Blocks the ring keeps beyond its window while workers measure: how far identifying may run ahead of them.
inline constexpr uint64_t kRawSpareRingBlocks = 44;

class CRAWSearchController : public IFileSystemSearchController {
public:
    CRAWSearchController() = default;
    ~CRAWSearchController() override;
    CRAWSearchController(const CRAWSearchController&) = delete;
    CRAWSearchController& operator=(const CRAWSearchController&) = delete;

    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int sectors) override { m_stepSectors = sectors > 0 ? static_cast<uint32_t>(sectors) : 0; }
    // More than one: lengths are measured by that many workers beside the thread that identifies.
    void SetThreads(unsigned threads) override { m_threads = threads; }
    void CancelSearch() override { m_cancelled = true; }
    // Waits for the analysers' window buffer, rebuilds the registry from the selected types, sets up the ring.
    bool Prepare() override;
    void EndSearch() override;
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) override;
    // Carving makes no candidate partitions.
    void CollectPartitions(CandidateList&) override {}
    void SetRawFileInfoList(CRawFileInfoList* hits) override { m_hitList = hits; }
    // The hits are stored in a section of their own.
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    int GetType() override { return kSearcherRAW; }

private:
    void MeasurePendingHits(uint64_t count);
    // Adds a block of count sectors from firstSector to the ring, measuring the hits whose window is then full.
    void AppendToRing(const uint8_t* buffer, uint64_t firstSector, uint64_t count, bool intact);

    IStorageDevice* m_device = nullptr;
    uint32_t m_stepSectors = 0;
    unsigned m_threads = 1;
    bool m_cancelled = false;
    uint64_t m_appendedBlocks = 0;
    uint64_t m_nextSector = 0;  // where the block after the last one searched starts
    CRawFileInfoList* m_hitList = nullptr;
    RawAnalyserDispatch m_dispatch;  // rebuilt whenever the registry changed
    CBufferStorageDevice m_ringWindow;
    std::deque<CRawFileInfo*> m_pendingHits;  // not owned: the hit list owns them
    // Blocks in the ring with sectors that could not be read (they hold zeros there): {first sector, count}.
    std::deque<std::pair<uint64_t, uint64_t>> m_damagedBlocks;
    SearchBlockReader m_blockReader;
    ZeroedBuffer m_zeroBlock;  // what a block that cannot be read is searched as
    std::unique_ptr<RawWindowLease> m_lease;  // held from Prepare to EndSearch
    RawArchiveTurns m_archives;               // the archive hits' turns and what they found; shared with the workers
    RawLengthWorkers m_workers;               // run from Prepare to EndSearch, inside the lease
};
