// Runs of unreadable sectors, merged as they are found; reads split around them.
#include "CUnreadableSectors.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

std::optional<uint64_t> CUnreadableSectors::GoneAt() const {
    const uint64_t at = m_goneAt.load(std::memory_order_acquire);
    if (at == kNotGone) return std::nullopt;
    return at;
}

void CUnreadableSectors::MarkGone(uint64_t sector) {
    uint64_t expected = kNotGone;
    m_goneAt.compare_exchange_strong(expected, sector, std::memory_order_acq_rel);
}

void CUnreadableSectors::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runs.clear();
    m_empty.store(true, std::memory_order_release);
    m_goneAt.store(kNotGone, std::memory_order_release);
}

void CUnreadableSectors::SetReadGranule(uint32_t sectors) { m_granule.store(std::max<uint32_t>(sectors, 1)); }

bool CUnreadableSectors::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw,
                                     std::vector<SectorRun>* zeroed) {
    if (zeroed != nullptr) zeroed->clear();
    auto* out = static_cast<uint8_t*>(buffer);
    const std::vector<SectorRun> known = RunsIn(firstSector, sectorCount);
    if (known.empty()) return ReadPiece(out, firstSector, sectorCount, raw, zeroed);
    // The sectors around the known ones are read as they are; the known ones are zeros without asking the device.
    uint64_t at = firstSector;
    for (const SectorRun& run : known) {
        if (run.firstSector > at) ReadPiece(out + (at - firstSector) * kSectorSize, at, run.firstSector - at, raw, zeroed);
        std::memset(out + (run.firstSector - firstSector) * kSectorSize, 0, run.sectorCount * kSectorSize);
        if (zeroed != nullptr) AppendSectorRun(*zeroed, run.firstSector, run.sectorCount);
        at = run.firstSector + run.sectorCount;
    }
    const uint64_t end = firstSector + sectorCount;
    if (at < end) ReadPiece(out + (at - firstSector) * kSectorSize, at, end - at, raw, zeroed);
    return false;
}

bool CUnreadableSectors::ReadInside(uint64_t totalSectors, void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                    const RawRead& raw, std::vector<SectorRun>* zeroed) {
    if (zeroed != nullptr) zeroed->clear();
    if (sectorCount == 0) return true;
    if (sectorCount > std::numeric_limits<size_t>::max() / kSectorSize) return false;
    const uint64_t inside = firstSector < totalSectors ? std::min(sectorCount, totalSectors - firstSector) : 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    bool read = inside != 0;
    if (inside != 0) read = ReadSectors(bytes, firstSector, inside, raw, zeroed);
    if (inside < sectorCount) {
        std::memset(bytes + inside * kSectorSize, 0, (sectorCount - inside) * kSectorSize);
        if (zeroed != nullptr) AppendSectorRun(*zeroed, firstSector + inside, sectorCount - inside);
    }
    return read;
}

bool CUnreadableSectors::ReadPiece(uint8_t* buffer, uint64_t firstSector, uint64_t sectorCount, const RawRead& raw,
                                   std::vector<SectorRun>* zeroed) {
    if (sectorCount == 0) return true;
    auto leaveZeros = [&](uint64_t from) {
        std::memset(buffer + (from - firstSector) * kSectorSize, 0, (firstSector + sectorCount - from) * kSectorSize);
        if (zeroed != nullptr) AppendSectorRun(*zeroed, from, firstSector + sectorCount - from);
        return false;
    };
    if (GoneAt()) return leaveZeros(firstSector);
    const RawSectorRead outcome = raw(buffer, firstSector, sectorCount);
    if (outcome == RawSectorRead::kRead) return true;
    // Whatever a read past the end or a failed read left in the buffer is not the device's.
    if (outcome == RawSectorRead::kPastEnd) return leaveZeros(firstSector);
    if (outcome == RawSectorRead::kGone) {
        MarkGone(firstSector);
        return leaveZeros(firstSector);
    }
    const uint64_t granule = m_granule.load(std::memory_order_relaxed);
    const uint64_t end = firstSector + sectorCount;
    auto blockOf = [granule](uint64_t sector) { return sector / granule * granule; };
    // A read inside one block is all the device can be asked: the block is unreadable.
    if (blockOf(firstSector) == blockOf(end - 1)) {
        Add(blockOf(firstSector), granule);
        return leaveZeros(firstSector);
    }
    std::lock_guard<std::mutex> salvage(m_salvage);
    bool all = true;
    for (uint64_t at = firstSector; at < end;) {
        const uint64_t next = std::min(end, blockOf(at) + granule);
        const uint64_t n = next - at;
        if (GoneAt()) return leaveZeros(at);
        uint8_t* piece = buffer + (at - firstSector) * kSectorSize;
        // Another thread's salvage may have found this block meanwhile.
        const RawSectorRead one = RunsIn(at, n).empty() ? raw(piece, at, n) : RawSectorRead::kFailed;
        if (one != RawSectorRead::kRead) {
            all = false;
            if (one == RawSectorRead::kGone) {
                MarkGone(at);
                return leaveZeros(at);
            }
            std::memset(piece, 0, n * kSectorSize);
            if (zeroed != nullptr) AppendSectorRun(*zeroed, at, n);
            if (one == RawSectorRead::kFailed) Add(blockOf(at), granule);
        }
        at = next;
    }
    return all;
}
