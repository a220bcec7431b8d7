// The sectors of one opened device found unreadable, as runs, and whether the device is gone: every reader of the
// device shares it, so a sector that failed is not asked for again. It lives as long as the device is open and is
// never stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "IStorageDevice.h"

// What one read of the device itself gave. kGone: the device or its medium is no longer there.
enum class RawSectorRead { kRead, kFailed, kPastEnd, kGone };

class CUnreadableSectors {
public:
    using RawRead = std::function<RawSectorRead(void* buffer, uint64_t firstSector, uint64_t sectorCount)>;

    // Reads sectorCount sectors with raw. Sectors on record are zeros and are not asked for; a read that fails is
    // read again sector by sector, once, and the sectors that fail then are recorded and left as zeros, so the buffer
    // holds every sector that can be read. A read past the end is zeros and is not salvaged; once the device is gone
    // every read is zeros without asking it. True only when every sector was read. When zeroed is given, it receives
    // the runs of the request left as zeros.
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw,
                     std::vector<SectorRun>* zeroed = nullptr);
    // ReadSectors for a device of totalSectors sectors: the part of the request past its end is zeros, named in
    // zeroed, and not asked for. True when the part inside was read whole.
    bool ReadInside(uint64_t totalSectors, void* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw,
                    std::vector<SectorRun>* zeroed = nullptr);

    void Add(uint64_t firstSector, uint64_t sectorCount);
    bool Contains(uint64_t sector) const;
    // The recorded runs that touch [firstSector, firstSector + sectorCount), clipped to it, in order.
    std::vector<SectorRun> RunsIn(uint64_t firstSector, uint64_t sectorCount) const;
    std::vector<SectorRun> Runs() const;
    uint64_t SectorCount() const;

    // The sector whose read found the device gone, once one did.
    std::optional<uint64_t> GoneAt() const;
    // A read at sector found the device gone; the first such sector is kept. For devices that read without ReadSectors.
    void MarkGone(uint64_t sector);
    // Forgets every run and that the device was gone: the device was opened again, maybe with another medium.
    void Clear();
    // The fewest sectors the device reads at once, aligned to their own size (a 4096-byte logical block holds 8):
    // a failed read is salvaged a block at a time, and a block that fails is recorded whole, since no read of a
    // part of it can succeed. 1 unless set.
    void SetReadGranule(uint32_t sectors);

private:
    bool ReadPiece(uint8_t* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw,
                   std::vector<SectorRun>* zeroed);

    static constexpr uint64_t kNotGone = UINT64_MAX;

    mutable std::mutex m_mutex;
    std::map<uint64_t, uint64_t> m_runs;  // first sector -> one past the last, disjoint and not touching
    std::atomic<bool> m_empty{true};      // most devices never fail: their reads take no lock
    std::atomic<uint64_t> m_goneAt{kNotGone};
    std::atomic<uint32_t> m_granule{1};
    std::mutex m_salvage;                 // one salvage at a time, so two threads do not both find a bad block
};
