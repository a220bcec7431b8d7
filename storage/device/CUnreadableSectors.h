// The sectors of one opened device found unreadable, as runs: every reader of the device shares it, so a sector
// that failed is not asked for again. It lives as long as the device and is never stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

struct SectorRun {
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;
    bool operator==(const SectorRun&) const = default;
};

// What one read of the device itself gave.
enum class RawSectorRead { kRead, kFailed, kPastEnd };

class CUnreadableSectors {
public:
    using RawRead = std::function<RawSectorRead(void* buffer, uint64_t firstSector, uint64_t sectorCount)>;

    // Reads sectorCount sectors with raw. Sectors on record are zeros and are not asked for; a read that fails is
    // read again sector by sector, and the sectors that fail then are recorded and left as zeros, so the buffer holds
    // every sector that can be read. True only when every sector was read; a read past the end is not salvaged.
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw);

    void Add(uint64_t firstSector, uint64_t sectorCount);
    bool Contains(uint64_t sector) const;
    // The recorded runs that touch [firstSector, firstSector + sectorCount), clipped to it, in order.
    std::vector<SectorRun> RunsIn(uint64_t firstSector, uint64_t sectorCount) const;
    std::vector<SectorRun> Runs() const;
    uint64_t SectorCount() const;

private:
    bool ReadPiece(uint8_t* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw);

    mutable std::mutex m_mutex;
    std::map<uint64_t, uint64_t> m_runs;  // first sector -> one past the last, disjoint and not touching
    std::atomic<bool> m_empty{true};      // most devices never fail: their reads take no lock
    std::mutex m_salvage;                 // one sector-by-sector salvage at a time, so two threads do not both find a sector
};
