// Runs of unreadable sectors, merged as they are found; reads split around them.
#include "CUnreadableSectors.h"

#include <algorithm>
#include <cstring>

#include "IStorageDevice.h"

void CUnreadableSectors::Add(uint64_t firstSector, uint64_t sectorCount) {
    if (sectorCount == 0) return;
    uint64_t first = firstSector;
    uint64_t end = firstSector + std::min(sectorCount, UINT64_MAX - firstSector);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Swallow every run that overlaps or touches [first, end).
    auto it = m_runs.upper_bound(first);
    if (it != m_runs.begin() && std::prev(it)->second >= first) --it;
    while (it != m_runs.end() && it->first <= end) {
        first = std::min(first, it->first);
        end = std::max(end, it->second);
        it = m_runs.erase(it);
    }
    m_runs.emplace(first, end);
    m_empty.store(false, std::memory_order_release);
}

bool CUnreadableSectors::Contains(uint64_t sector) const {
    if (m_empty.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_runs.upper_bound(sector);
    return it != m_runs.begin() && std::prev(it)->second > sector;
}

std::vector<SectorRun> CUnreadableSectors::RunsIn(uint64_t firstSector, uint64_t sectorCount) const {
    std::vector<SectorRun> out;
    if (sectorCount == 0 || m_empty.load(std::memory_order_acquire)) return out;
    const uint64_t end = firstSector + std::min(sectorCount, UINT64_MAX - firstSector);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_runs.upper_bound(firstSector);
    if (it != m_runs.begin() && std::prev(it)->second > firstSector) --it;
    for (; it != m_runs.end() && it->first < end; ++it) {
        const uint64_t first = std::max(it->first, firstSector);
        out.push_back({first, std::min(it->second, end) - first});
    }
    return out;
}

std::vector<SectorRun> CUnreadableSectors::Runs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SectorRun> out;
    for (const auto& [first, end] : m_runs) out.push_back({first, end - first});
    return out;
}

uint64_t CUnreadableSectors::SectorCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t n = 0;
    for (const auto& [first, end] : m_runs) n += end - first;
    return n;
}

bool CUnreadableSectors::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw) {
    auto* out = static_cast<uint8_t*>(buffer);
    const std::vector<SectorRun> known = RunsIn(firstSector, sectorCount);
    if (known.empty()) return ReadPiece(out, firstSector, sectorCount, raw);
    // The sectors around the known ones are read as they are; the known ones are zeros without asking the device.
    uint64_t at = firstSector;
    for (const SectorRun& run : known) {
        if (run.firstSector > at) ReadPiece(out + (at - firstSector) * kSectorSize, at, run.firstSector - at, raw);
        std::memset(out + (run.firstSector - firstSector) * kSectorSize, 0, run.sectorCount * kSectorSize);
        at = run.firstSector + run.sectorCount;
    }
    const uint64_t end = firstSector + sectorCount;
    if (at < end) ReadPiece(out + (at - firstSector) * kSectorSize, at, end - at, raw);
    return false;
}

bool CUnreadableSectors::ReadPiece(uint8_t* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw) {
    const RawSectorRead outcome = raw(buffer, firstSector, sectorCount);
    if (outcome == RawSectorRead::kRead) return true;
    if (outcome == RawSectorRead::kPastEnd || sectorCount == 0) return false;
    if (sectorCount == 1) {
        std::memset(buffer, 0, kSectorSize);
        Add(firstSector, 1);
        return false;
    }
    std::lock_guard<std::mutex> salvage(m_salvage);
    bool all = true;
    for (uint64_t s = 0; s < sectorCount; ++s) {
        uint8_t* sector = buffer + s * kSectorSize;
        const RawSectorRead one = Contains(firstSector + s) ? RawSectorRead::kFailed : raw(sector, firstSector + s, 1);
        if (one == RawSectorRead::kRead) continue;
        all = false;
        std::memset(sector, 0, kSectorSize);
        if (one == RawSectorRead::kFailed) Add(firstSector + s, 1);
    }
    return all;
}
