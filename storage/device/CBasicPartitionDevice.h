// A sector window of another device (a basic partition of a disk).
#pragma once

#include "IStorageDevice.h"

// Presents a range of another device's sectors as a device whose numbering starts at 0. It holds
// just a pointer and two numbers, so creating one reads nothing.
class CBasicPartitionDevice : public IStorageDevice {
public:
    CBasicPartitionDevice(IStorageDevice* device, uint64_t startSector, uint64_t sectorCount)
        : m_device(device), m_startSector(startSector), m_sectorCount(sectorCount) {}

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override { return m_sectorCount; }
    // Opening and closing are left to whoever owns the underlying device, which must outlive this
    // window.
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    std::optional<uint64_t> GoneAtSector() override;

    uint64_t GetStartSector() const { return m_startSector; }
    IStorageDevice* GetUnderlyingDevice() const { return m_device; }

private:
    IStorageDevice* m_device;  // not owned
    uint64_t m_startSector;
    uint64_t m_sectorCount;
};
