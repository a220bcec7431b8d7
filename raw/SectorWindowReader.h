// Reads a device from a hit's start in windows of 1024 sectors through the window buffer of its thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "platform/ByteReader.h"

class IStorageDevice;

inline constexpr uint32_t kRawWindowSectors = 1024;
inline constexpr uint32_t kRawWindowBufferSectors = 1025;  // one sector of slack past the window
inline constexpr uint32_t kRawWindowBytes = kRawWindowSectors * 512;

// Held by one RAW scan or "Raw Files" tree build from its start to its end: one such job runs at a time, and a
// second one that starts meanwhile is refused or waits.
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

// On a thread that measures lengths for the job holding the lease, for as long as it lives: that thread may read
// windows too, each thread through a window buffer of its own.
class RawWindowHelperScope {
public:
    RawWindowHelperScope();
    ~RawWindowHelperScope();
    RawWindowHelperScope(const RawWindowHelperScope&) = delete;
    RawWindowHelperScope& operator=(const RawWindowHelperScope&) = delete;

private:
    bool m_outer;
};

class SectorWindowReader {
public:
    SectorWindowReader(IStorageDevice* device, uint64_t startSector) : m_device(device), m_startSector(startSector) {}

    // The window's bytes from offset (from startSector) on, bounded by the window buffer: at least 512 of them,
    // those past what the device delivered reading as zeros. Sectors inside the device that cannot be read are
    // delivered as zeros, as the trees' reads give them. None when offset lies past the device's end, or when this
    // thread neither holds the window lease nor helps the job that does. The bytes stay valid until the next load;
    // a reader whose window another reader of its thread replaced loads it again.
    std::optional<velta::ByteReader> GetAt(uint64_t offset);
    // The bytes from offset on that the device delivered; empty where GetAt gives none.
    std::span<const uint8_t> GetSpan(uint64_t offset);
    // Offset lies at or past the device's last byte, so a file there can go no further. Never so on the scan's
    // ring, whose end is only as far as the scan has read, and never for unreadable sectors inside the device.
    bool PastDeviceEnd(uint64_t offset);
    // Offset lies inside the device but its sector cannot be read (its bytes are zeros): damage, never the end of
    // the scan's ring.
    bool UnreadableInsideDevice(uint64_t offset);

private:
    bool Load(int64_t window);

    IStorageDevice* m_device;
    uint64_t m_startSector;
    int64_t m_loadedWindow = -1;
    uint64_t m_generation = 0;
    uint32_t m_deliveredBytes = 0;
    const uint8_t* m_bytes = nullptr;  // the loaded window: the thread's buffer, or the ring's own bytes
};
