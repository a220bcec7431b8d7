// Reads a device from a hit's start in windows of 1024 sectors through the one process-wide window buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class IStorageDevice;

inline constexpr uint32_t kRawWindowSectors = 1024;
inline constexpr uint32_t kRawWindowBufferSectors = 1025;  // one sector of slack past the window
inline constexpr uint32_t kRawWindowBytes = kRawWindowSectors * 512;

// Held by one RAW scan or "Raw Files" tree build from its start to its end: the window buffer is shared, so a
// second job that starts meanwhile is refused instead of corrupting the first one's reads.
class RawWindowLease {
public:
    enum class Mode { Try, Wait };
    // Try gives up at once when another job holds the buffer; Wait blocks until it is released, and on a thread
    // that holds it already it lets that thread go on (the inner lease releases nothing).
    explicit RawWindowLease(Mode mode = Mode::Try);
    ~RawWindowLease();
    RawWindowLease(const RawWindowLease&) = delete;
    RawWindowLease& operator=(const RawWindowLease&) = delete;

    // This thread may use the window buffer.
    bool Held() const { return m_held || m_nested; }

private:
    bool m_held = false;
    bool m_nested = false;
};

class SectorWindowReader {
public:
    SectorWindowReader(IStorageDevice* device, uint64_t startSector) : m_device(device), m_startSector(startSector) {}

    // The byte at offset from startSector, with at least 512 readable bytes after it; null when the window
    // cannot be read, when offset lies past the sectors the device delivered, or when this thread does not
    // hold the window lease. A reader whose window another reader replaced loads it again.
    const uint8_t* GetAt(uint64_t offset);
    // As GetAt, and the number of bytes from the result on that the device delivered (at least 1).
    const uint8_t* GetSpan(uint64_t offset, size_t* available);

private:
    bool Load(int64_t window);

    IStorageDevice* m_device;
    uint64_t m_startSector;
    int64_t m_loadedWindow = -1;
    uint64_t m_generation = 0;
    uint32_t m_deliveredBytes = 0;
};
