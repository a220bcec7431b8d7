// The deep-scan searcher that carves: offers every sector to the analysers and measures hits over a ring of blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "CRawFileInfo.h"
#include "SectorWindowReader.h"
#include "engine/search/SearchStats.h"
#include "storage/device/CBufferStorageDevice.h"

inline constexpr uint64_t kRawRingBlocks = 20;

class CRAWSearchController {
public:
    CRAWSearchController() = default;
    ~CRAWSearchController();
    CRAWSearchController(const CRAWSearchController&) = delete;
    CRAWSearchController& operator=(const CRAWSearchController&) = delete;

    void SetDevice(IStorageDevice* device) { m_device = device; }
    void SetStepSectors(int sectors) { m_stepSectors = sectors > 0 ? static_cast<uint32_t>(sectors) : 0; }
    // Waits for the analysers' window buffer, rebuilds the registry from the selected types, sets up the ring.
    bool Prepare();
    void EndSearch();
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats);
    void SetRawFileInfoList(CRawFileInfoList* hits) { m_hitList = hits; }
    int GetType() { return 2; }
    bool SupportsFsType(int) { return false; }

private:
    void MeasurePendingHits(uint64_t count);

    IStorageDevice* m_device = nullptr;
    uint32_t m_stepSectors = 0;
    CRawFileInfoList* m_hitList = nullptr;
    CBufferStorageDevice m_ringWindow;
    std::deque<CRawFileInfo*> m_pendingHits;  // not owned: the hit list owns them
    std::unique_ptr<uint8_t[]> m_sectorBuffer;
    std::unique_ptr<RawWindowLease> m_lease;  // held from Prepare to EndSearch
};
