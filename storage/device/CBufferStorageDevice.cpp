// Ring positions are in sectors; the window's held sectors end at the write position.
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

bool CBufferStorageDevice::Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount, uint64_t viewSectors,
                                 uint64_t spareBlocks) {
    const auto capacity = velta::CheckedMul(blockCount, sectorsPerBlock);
    const auto spare = velta::CheckedMul(spareBlocks, sectorsPerBlock);
    const auto slots = capacity && spare ? velta::CheckedAdd(*capacity, *spare) : std::nullopt;
    const uint64_t mirror = slots ? std::min(viewSectors, *slots) : 0;
    const auto bytes = slots && *capacity != 0 ? velta::CheckedMul(*slots + mirror, kSectorSize) : std::nullopt;
    if (!bytes || *slots + mirror < *slots) {
        Close();
        return false;
    }
    // Only held sectors are ever read, so the memory needs no clearing, and a second set-up of the same shape starts
    // an empty ring in the same buffer. In huge pages where the system has them: the ring is some ten megabytes
    // written once a scan, and faulting it in 4 KiB pages costs more than filling it.
    if (!m_ring || m_slots != *slots || m_mirror != mirror) {
        Close();
        const uint64_t rounded = (*bytes + kRingAlignment - 1) / kRingAlignment * kRingAlignment;
        if (rounded < *bytes) return false;
        m_ring.reset(new (std::align_val_t{kRingAlignment}) uint8_t[rounded]);
        ::madvise(m_ring.get(), rounded, MADV_HUGEPAGE);
    }
    m_bytes = m_ring.get();
    m_mirror = mirror;
    m_windowStart = windowStart;
    m_sectorsPerBlock = sectorsPerBlock;
    m_capacity = *capacity;
    m_slots = *slots;
    m_held = 0;
    m_writePosition = 0;
    m_setUp = true;
    return true;
}

uint32_t CBufferStorageDevice::AppendBlock(const void* block) {
    if (!m_setUp || !m_ring) return 0;
    std::memcpy(m_bytes + m_writePosition * kSectorSize, block, static_cast<size_t>(m_sectorsPerBlock) * kSectorSize);
    if (m_writePosition < m_mirror) {
        const uint64_t mirrored = std::min<uint64_t>(m_sectorsPerBlock, m_mirror - m_writePosition);
        std::memcpy(m_bytes + (m_slots + m_writePosition) * kSectorSize, block, mirrored * kSectorSize);
    }
    m_writePosition = (m_writePosition + m_sectorsPerBlock) % m_slots;
    if (m_held == m_capacity) m_windowStart += m_sectorsPerBlock;
    else m_held += m_sectorsPerBlock;
    return static_cast<uint32_t>(m_held);
}

CBufferStorageDevice CBufferStorageDevice::View() const {
    CBufferStorageDevice view;
    view.m_bytes = m_bytes;
    view.m_windowStart = m_windowStart;
    view.m_held = m_held;
    view.m_writePosition = m_writePosition;
    view.m_sectorsPerBlock = m_sectorsPerBlock;
    view.m_capacity = m_capacity;
    view.m_slots = m_slots;
    view.m_mirror = m_mirror;
    view.m_setUp = m_setUp;
    return view;
}

bool CBufferStorageDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (!m_setUp || firstSector < m_windowStart || sectorCount == 0) return false;
    if (sectorCount > m_held || firstSector - m_windowStart > m_held - sectorCount) return false;
    // Before the first wrap sector s lies at s − window start.
    const uint64_t index = (firstSector - m_windowStart + OldestSlot()) % m_slots;
    auto* out = static_cast<uint8_t*>(buffer);
    if (index + sectorCount <= m_slots) {
        std::memcpy(out, m_bytes + index * kSectorSize, sectorCount * kSectorSize);
        return true;
    }
    const uint64_t first = m_slots - index;
    std::memcpy(out, m_bytes + index * kSectorSize, first * kSectorSize);
    std::memcpy(out + first * kSectorSize, m_bytes, (sectorCount - first) * kSectorSize);
    return true;
}

const uint8_t* CBufferStorageDevice::ViewSectors(uint64_t firstSector, uint64_t sectorCount) const {
    if (!m_setUp || firstSector < m_windowStart || sectorCount == 0) return nullptr;
    if (sectorCount > m_held || firstSector - m_windowStart > m_held - sectorCount) return nullptr;
    const uint64_t index = (firstSector - m_windowStart + OldestSlot()) % m_slots;
    // A run that wraps goes on into the copy of the ring's start.
    if (index + sectorCount > m_slots + m_mirror) return nullptr;
    return m_bytes + index * kSectorSize;
}

bool CBufferStorageDevice::Close() {
    m_ring.reset();
    m_bytes = nullptr;
    m_setUp = false;
    m_held = 0;
    m_writePosition = 0;
    m_windowStart = 0;
    m_mirror = 0;
    return true;
}
