// Ring positions are in sectors; once the ring is full the oldest sector sits at the write position.
#include "CBufferStorageDevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/CheckedMath.h"

namespace {

constexpr size_t kRingAlignment = size_t{2} << 20;

}  // namespace

void CBufferStorageDevice::RingDeleter::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kRingAlignment}); }

bool CBufferStorageDevice::Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount, uint64_t viewSectors) {
    const auto capacity = velta::CheckedMul(blockCount, sectorsPerBlock);
    const uint64_t mirror = capacity ? std::min(viewSectors, *capacity) : 0;
    const auto bytes = capacity && *capacity != 0 ? velta::CheckedMul(*capacity + mirror, kSectorSize) : std::nullopt;
    if (!bytes) {
        Close();
        return false;
    }
    // Only held sectors are ever read, so the memory needs no clearing, and a second set-up of the same shape starts
    // an empty ring in the same buffer. In huge pages where the system has them: the ring is some ten megabytes
    // written once a scan, and faulting it in 4 KiB pages costs more than filling it.
    if (!m_ring || m_capacity != *capacity || m_mirror != mirror) {
        Close();
        const uint64_t rounded = (*bytes + kRingAlignment - 1) / kRingAlignment * kRingAlignment;
        if (rounded < *bytes) return false;
        m_ring.reset(new (std::align_val_t{kRingAlignment}, std::nothrow) uint8_t[rounded]);
        if (!m_ring) return false;
        ::madvise(m_ring.get(), rounded, MADV_HUGEPAGE);
    }
    m_mirror = mirror;
    m_windowStart = windowStart;
    m_sectorsPerBlock = sectorsPerBlock;
    m_blockCount = blockCount;
    m_capacity = *capacity;
    m_held = 0;
    m_writePosition = 0;
    m_setUp = true;
    return true;
}

uint32_t CBufferStorageDevice::AppendBlock(const void* block) {
    if (!m_setUp) return 0;
    std::memcpy(m_ring.get() + m_writePosition * kSectorSize, block, static_cast<size_t>(m_sectorsPerBlock) * kSectorSize);
    if (m_writePosition < m_mirror) {
        const uint64_t mirrored = std::min<uint64_t>(m_sectorsPerBlock, m_mirror - m_writePosition);
        std::memcpy(m_ring.get() + (m_capacity + m_writePosition) * kSectorSize, block, mirrored * kSectorSize);
    }
    m_writePosition = (m_writePosition + m_sectorsPerBlock) % m_capacity;
    if (m_held == m_capacity) m_windowStart += m_sectorsPerBlock;
    else m_held += m_sectorsPerBlock;
    return static_cast<uint32_t>(m_held);
}

bool CBufferStorageDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (!m_setUp || firstSector < m_windowStart || sectorCount == 0) return false;
    if (sectorCount > m_held || firstSector - m_windowStart > m_held - sectorCount) return false;
    // Before the first wrap sector s lies at s − window start.
    const uint64_t oldest = IsFull() ? m_writePosition : 0;
    const uint64_t index = (firstSector - m_windowStart + oldest) % m_capacity;
    auto* out = static_cast<uint8_t*>(buffer);
    if (index + sectorCount <= m_capacity) {
        std::memcpy(out, m_ring.get() + index * kSectorSize, sectorCount * kSectorSize);
        return true;
    }
    const uint64_t first = m_capacity - index;
    std::memcpy(out, m_ring.get() + index * kSectorSize, first * kSectorSize);
    std::memcpy(out + first * kSectorSize, m_ring.get(), (sectorCount - first) * kSectorSize);
    return true;
}

const uint8_t* CBufferStorageDevice::ViewSectors(uint64_t firstSector, uint64_t sectorCount) const {
    if (!m_setUp || firstSector < m_windowStart || sectorCount == 0) return nullptr;
    if (sectorCount > m_held || firstSector - m_windowStart > m_held - sectorCount) return nullptr;
    const uint64_t oldest = IsFull() ? m_writePosition : 0;
    const uint64_t index = (firstSector - m_windowStart + oldest) % m_capacity;
    // A run that wraps goes on into the copy of the ring's start.
    if (index + sectorCount > m_capacity + m_mirror) return nullptr;
    return m_ring.get() + index * kSectorSize;
}

bool CBufferStorageDevice::Close() {
    m_ring.reset();
    m_setUp = false;
    m_held = 0;
    m_writePosition = 0;
    m_windowStart = 0;
    m_mirror = 0;
    return true;
}
