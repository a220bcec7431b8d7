// The ring of the most recent blocks of a sequential scan, through which the RAW analysers look back.
#pragma once

#include <cstdint>
#include <memory>

#include "IStorageDevice.h"

class CBufferStorageDevice : public IStorageDevice {
public:
    CBufferStorageDevice() = default;

    // viewSectors: the longest run of held sectors that ViewSectors gives in one piece wherever it lies (the ring
    // keeps a copy of its first sectors behind its end for it); 0 when only runs that do not wrap are wanted.
    bool Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount, uint64_t viewSectors = 0);
    uint32_t AppendBlock(const void* block);
    bool IsFull() const { return m_setUp && m_held == m_capacity; }

    // The held sectors [firstSector, firstSector + sectorCount) in place, in one piece; null when they are not all
    // held or do not lie in one piece. Valid until the next AppendBlock, Setup or Close.
    const uint8_t* ViewSectors(uint64_t firstSector, uint64_t sectorCount) const;

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override { return m_held; }
    bool Open() override { return true; }
    bool Close() override;

    uint64_t GetStartSector() const { return m_windowStart; }

private:
    struct RingDeleter {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], RingDeleter> m_ring;
    uint64_t m_windowStart = 0;
    uint64_t m_held = 0;
    uint64_t m_writePosition = 0;
    uint32_t m_sectorsPerBlock = 0;
    uint64_t m_blockCount = 0;
    uint64_t m_capacity = 0;
    uint64_t m_mirror = 0;  // sectors of the ring's start copied behind its end
    bool m_setUp = false;
};
