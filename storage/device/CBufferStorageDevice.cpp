// Ring positions are in sectors; once the ring is full the oldest sector sits at the write position.
#include "CBufferStorageDevice.h"

#include <cstring>
#include <new>

#include "platform/CheckedMath.h"

bool CBufferStorageDevice::Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount) {
    const auto capacity = velta::CheckedMul(blockCount, sectorsPerBlock);
    const auto bytes = capacity ? velta::CheckedMul(*capacity, kSectorSize) : std::nullopt;
    if (!bytes || *bytes == 0) {
        Close();
        return false;
    }
    // A second set-up of the same size starts an empty ring in the same buffer (only sectors appended since are
    // ever read, so it needs no zeroing); another size gets a fresh one.
    if (!m_ring || m_capacity != *capacity) {
        Close();
        m_ring.reset(new (std::nothrow) uint8_t[*bytes]);
        if (!m_ring) return false;
    }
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

bool CBufferStorageDevice::Close() {
    m_ring.reset();
    m_setUp = false;
    m_held = 0;
    m_writePosition = 0;
    m_windowStart = 0;
    return true;
}
