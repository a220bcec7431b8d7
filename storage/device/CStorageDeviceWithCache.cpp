// The block cache: a block that cannot be read whole keeps what the device could read, and zeros for the rest.
#include "CStorageDeviceWithCache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/DebugSink.h"

CStorageDeviceWithCache::CStorageDeviceWithCache(IStorageDevice* device) : m_pStorageDevice(device) {
    SetBlockSize(kDefaultCacheBlockSectors);
}

bool CStorageDeviceWithCache::SetBlockSize(uint32_t sectors) {
    m_totalSectors = m_pStorageDevice != nullptr ? m_pStorageDevice->GetTotalSectors() : 0;
    m_blockSize = sectors;
    m_block.reset();
    m_bytes = nullptr;
    m_loadedBlock = -1;
    m_loadedSectors = 0;
    m_loadedIntact = false;
    m_loadedUnreadable.clear();
    if (sectors == 0) return false;
    const size_t bytes = (static_cast<size_t>(sectors) + kCacheSlackSectors) * kSectorSize;
    m_block = MakeZeroedBuffer(bytes);
    m_bytes = m_block.get();
    return m_block != nullptr;
}

void CStorageDeviceWithCache::ShowLoadedBlockOf(const CStorageDeviceWithCache& loader) {
    m_bytes = loader.m_bytes;
    m_blockSize = loader.m_blockSize;
    m_totalSectors = loader.m_totalSectors;
    m_loadedBlock = m_bytes != nullptr ? loader.m_loadedBlock : -1;
    m_loadedSectors = loader.m_loadedSectors;
    m_loadedIntact = loader.m_loadedIntact;
    m_loadedUnreadable = loader.m_loadedUnreadable;
}

bool CStorageDeviceWithCache::IsValidBlock(uint64_t index) {
    if (m_blockSize == 0 || m_pStorageDevice == nullptr) return false;
    const uint64_t total = m_totalSectors;
    const uint64_t blocks = total / m_blockSize + (total % m_blockSize != 0 ? 1 : 0);
    return index < blocks;
}

bool CStorageDeviceWithCache::LoadBlock(uint64_t index) {
    if (m_pStorageDevice == nullptr) {
        velta::DebugOutput("NULL == m_pStorageDevice!\n");
        return false;
    }
    if (!m_block || !IsValidBlock(index)) return false;
    m_bytes = m_block.get();
    const uint64_t first = index * m_blockSize;
    const uint64_t total = m_totalSectors;
    const uint64_t length = std::min<uint64_t>(m_blockSize, total - first);
    m_loadedBlock = static_cast<int64_t>(index);
    m_loadedSectors = length;
    // A damaged disk: the device leaves what can be read and zeros for the rest, and says which those are.
    m_pStorageDevice->ReadSectorsNotingUnreadable(m_block.get(), first, length, m_loadedUnreadable);
    m_loadedIntact = m_loadedUnreadable.empty();
    // The last block is short: the previous block's bytes behind it would pass for sectors past the end.
    if (length < m_blockSize) std::memset(m_block.get() + length * kSectorSize, 0, (m_blockSize - length) * kSectorSize);
    return true;
}

const uint8_t* CStorageDeviceWithCache::ViewLoadedSectors(uint64_t firstSector, uint64_t sectorCount,
                                                          uint64_t paddedSectors) const {
    if (m_loadedBlock < 0 || m_bytes == nullptr) return nullptr;
    const uint64_t blockStart = static_cast<uint64_t>(m_loadedBlock) * m_blockSize;
    if (firstSector < blockStart || paddedSectors < sectorCount) return nullptr;
    const uint64_t offset = firstSector - blockStart;
    // Only a view that runs to the end of what was loaded is followed by zeros.
    if (offset > m_loadedSectors || sectorCount != m_loadedSectors - offset) return nullptr;
    if (paddedSectors > static_cast<uint64_t>(m_blockSize) + kCacheSlackSectors - offset) return nullptr;
    return m_bytes + offset * kSectorSize;
}

bool CStorageDeviceWithCache::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                          std::vector<SectorRun>& unreadable) {
    unreadable.clear();
    if (m_pStorageDevice == nullptr) {
        return IStorageDevice::ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    const uint64_t blockStart = m_loadedBlock >= 0 ? static_cast<uint64_t>(m_loadedBlock) * m_blockSize : 0;
    const uint64_t blockEnd = m_loadedBlock >= 0 ? blockStart + m_loadedSectors : 0;
    const uint64_t end = firstSector + sectorCount;
    if (m_loadedBlock < 0 || end <= blockStart || firstSector >= blockEnd || end < firstSector) {
        return m_pStorageDevice->ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    // The part before the block and the part after it from the device, the rest from the block with its own record.
    auto* out = static_cast<uint8_t*>(buffer);
    std::vector<SectorRun> piece;
    bool whole = true;
    if (firstSector < blockStart) {
        whole = m_pStorageDevice->ReadSectorsNotingUnreadable(out, firstSector, blockStart - firstSector, piece);
        unreadable = piece;
    }
    const uint64_t from = std::max(firstSector, blockStart);
    const uint64_t to = std::min(end, blockEnd);
    std::memcpy(out + (from - firstSector) * kSectorSize, m_bytes + (from - blockStart) * kSectorSize,
                (to - from) * kSectorSize);
    for (const SectorRun& run : m_loadedUnreadable) {
        const uint64_t a = std::max(run.firstSector, from);
        const uint64_t b = std::min(run.firstSector + run.sectorCount, to);
        if (a >= b) continue;
        AppendSectorRun(unreadable, a, b - a);
        whole = false;
    }
    if (to < end) {
        const uint64_t rest = end - to;
        whole = m_pStorageDevice->ReadSectorsNotingUnreadable(out + (to - firstSector) * kSectorSize, to, rest, piece) &&
                whole;
        for (const SectorRun& run : piece) AppendSectorRun(unreadable, run.firstSector, run.sectorCount);
    }
    return whole;
}

bool CStorageDeviceWithCache::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (m_pStorageDevice == nullptr) return false;
    if (m_loadedBlock < 0) return m_pStorageDevice->ReadSectors(buffer, firstSector, sectorCount);
    const uint64_t blockStart = static_cast<uint64_t>(m_loadedBlock) * m_blockSize;
    const uint64_t blockEnd = blockStart + m_blockSize;
    auto* out = static_cast<uint8_t*>(buffer);
    if (firstSector >= blockEnd) return m_pStorageDevice->ReadSectors(buffer, firstSector, sectorCount);
    if (firstSector >= blockStart) {
        const uint64_t end = std::min(firstSector + sectorCount, blockEnd);
        const uint64_t n = end - firstSector;
        std::memcpy(out, m_bytes + (firstSector - blockStart) * kSectorSize, n * kSectorSize);
        if (n == sectorCount) return true;
        return m_pStorageDevice->ReadSectors(out + n * kSectorSize, end, sectorCount - n);
    }
    const uint64_t n = std::min(blockStart - firstSector, sectorCount);
    const bool first = m_pStorageDevice->ReadSectors(out, firstSector, n);
    if (n == sectorCount) return first;
    const bool rest = m_pStorageDevice->ReadSectors(out + n * kSectorSize, firstSector + n, sectorCount - n);
    return first && rest;
}
