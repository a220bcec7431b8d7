// The ring of the most recent blocks of a sequential scan, through which the RAW analysers look back.
#pragma once

#include <memory>

#include "IStorageDevice.h"

class CBufferStorageDevice : public IStorageDevice {
public:
    CBufferStorageDevice() = default;

    bool Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount);
    uint32_t AppendBlock(const void* block);
    bool IsFull() const { return m_setUp && m_held == m_capacity; }

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override { return m_held; }
    bool Open() override { return true; }
    bool Close() override;

    uint64_t GetStartSector() const { return m_windowStart; }

private:
    std::unique_ptr<uint8_t[]> m_ring;
    uint64_t m_windowStart = 0;
    uint64_t m_held = 0;
    uint64_t m_writePosition = 0;
    uint32_t m_sectorsPerBlock = 0;
    uint64_t m_blockCount = 0;
    uint64_t m_capacity = 0;
    bool m_setUp = false;
};
