// The ring of the most recent blocks of a sequential scan, through which the RAW analysers look back.
#pragma once

#include <cstdint>
#include <memory>

#include "IStorageDevice.h"

class CBufferStorageDevice : public IStorageDevice {
public:
    CBufferStorageDevice() = default;
    CBufferStorageDevice(CBufferStorageDevice&&) = default;
    CBufferStorageDevice& operator=(CBufferStorageDevice&&) = default;

    // blockCount: the blocks of the window the ring gives. viewSectors: the longest run of held sectors that
    // ViewSectors gives in one piece wherever it lies (the ring keeps a copy of its first sectors behind its end for
    // it); 0 when only runs that do not wrap are wanted. spareBlocks: blocks the ring keeps beyond its window, so a
    // view taken earlier still holds its bytes while that many more blocks are appended.
    bool Setup(uint64_t windowStart, uint32_t sectorsPerBlock, uint64_t blockCount, uint64_t viewSectors = 0,
               uint64_t spareBlocks = 0);
    uint32_t AppendBlock(const void* block);
    bool IsFull() const { return m_setUp && m_held == m_capacity; }

    // The window as it is now, read-only, over the ring's memory: its bytes stay while fewer than spareBlocks + 1
    // further blocks are appended, and the ring itself stays set up.
    CBufferStorageDevice View() const;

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
    // Where the window's first sector lies in the ring.
    uint64_t OldestSlot() const { return (m_writePosition + m_slots - m_held) % m_slots; }

    std::unique_ptr<uint8_t[], RingDeleter> m_ring;  // null in a view
    uint8_t* m_bytes = nullptr;
    uint64_t m_windowStart = 0;
    uint64_t m_held = 0;
    uint64_t m_writePosition = 0;
    uint32_t m_sectorsPerBlock = 0;
    uint64_t m_capacity = 0;  // sectors of the window
    uint64_t m_slots = 0;     // sectors of the ring: the window and the spare blocks
    uint64_t m_mirror = 0;    // sectors of the ring's start copied behind its end
    bool m_setUp = false;
};
