// Window reads: what lies past the window's end reads as zeros.
#include "CBasicPartitionDevice.h"

#include <cstring>

bool CBasicPartitionDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (m_device == nullptr || firstSector >= m_sectorCount || sectorCount > m_sectorCount) return false;
    uint64_t n = sectorCount;
    if (n > m_sectorCount - firstSector) n = m_sectorCount - firstSector;
    const bool ok = m_device->ReadSectors(buffer, m_startSector + firstSector, n);
    if (sectorCount > n) {
        std::memset(static_cast<uint8_t*>(buffer) + n * kSectorSize, 0, (sectorCount - n) * kSectorSize);
    }
    return ok;
}
