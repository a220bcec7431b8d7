// In place from the block cache, else a copy padded with zeros.
#include "SearchBlockReader.h"

#include <cstring>
#include <limits>

#include "CStorageDeviceWithCache.h"

// Returns a pointer to a block and its zero padding, either inside the cache or in this reader's
// own buffer, so the caller must not free it.
const uint8_t* SearchBlockReader::Read(IStorageDevice* device, uint64_t firstSector, uint64_t sectorCount,
                                       uint64_t paddedSectors) {
    if (device == nullptr || paddedSectors < sectorCount) return nullptr;
    if (auto* cache = dynamic_cast<CStorageDeviceWithCache*>(device)) {
        if (const uint8_t* block = cache->ViewLoadedSectors(firstSector, sectorCount, paddedSectors)) return block;
    }
    if (paddedSectors > std::numeric_limits<size_t>::max() / kSectorSize) return nullptr;
    const size_t bytes = static_cast<size_t>(paddedSectors) * kSectorSize;
    // The buffer only grows, so a smaller block reuses it and may find an earlier block's bytes
    // there.
    if (m_copy.size() < bytes) m_copy.resize(bytes);
    if (sectorCount > 0 && !device->ReadSectors(m_copy.data(), firstSector, sectorCount)) return nullptr;
    const size_t read = static_cast<size_t>(sectorCount) * kSectorSize;
    // Clears those leftovers: with 3 sectors padded to 4, bytes 1536 to 2047 become zero.
    std::memset(m_copy.data() + read, 0, bytes - read);
    return m_copy.data();
}

void SearchBlockReader::Release() {
    m_copy.clear();
    // Clearing alone keeps the capacity; this asks for the memory back.
    m_copy.shrink_to_fit();
}
