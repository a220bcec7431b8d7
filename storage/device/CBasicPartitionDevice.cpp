// Window reads: what lies past the window's end reads as zeros.
#include "CBasicPartitionDevice.h"

#include <algorithm>
#include <cstring>

// Maps a window's sector numbers onto the underlying device by adding the start sector. Both reads
// clip the request at the window's end and zero the rest of the buffer; the noting read also lists
// that tail as unreadable and turns the device's numbers back into window numbers.
bool CBasicPartitionDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (m_device == nullptr || firstSector >= m_sectorCount || sectorCount > m_sectorCount) return false;
    uint64_t n = sectorCount;
    // In a window of 100 sectors, a read of 20 at sector 90 takes 10 from the device and zeroes
    // 10.
    if (n > m_sectorCount - firstSector) n = m_sectorCount - firstSector;
    const bool ok = m_device->ReadSectors(buffer, m_startSector + firstSector, n);
    if (sectorCount > n) {
        std::memset(static_cast<uint8_t*>(buffer) + n * kSectorSize, 0, (sectorCount - n) * kSectorSize);
    }
    return ok;
}

bool CBasicPartitionDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                        std::vector<SectorRun>& unreadable) {
    unreadable.clear();
    if (m_device == nullptr || firstSector >= m_sectorCount || sectorCount > m_sectorCount) {
        return IStorageDevice::ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    const uint64_t n = std::min(sectorCount, m_sectorCount - firstSector);
    const bool ok = m_device->ReadSectorsNotingUnreadable(buffer, m_startSector + firstSector, n, unreadable);
    // Must come before the tail is appended, whose run is already in window numbers.
    for (SectorRun& run : unreadable) run.firstSector -= m_startSector;
    if (sectorCount > n) {
        std::memset(static_cast<uint8_t*>(buffer) + n * kSectorSize, 0, (sectorCount - n) * kSectorSize);
        AppendSectorRun(unreadable, firstSector + n, sectorCount - n);
    }
    return ok;
}

std::optional<uint64_t> CBasicPartitionDevice::GoneAtSector() {
    const std::optional<uint64_t> at = m_device != nullptr ? m_device->GoneAtSector() : std::nullopt;
    if (!at) return std::nullopt;
    // With a start of 2048, device sector 5000 becomes 2952; a position before the window becomes
    // 0.
    return *at > m_startSector ? *at - m_startSector : 0;
}
