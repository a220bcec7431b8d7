// A disk device whose reads go to a MemoryDevice: what a dynamic volume's member record points at, with sectors that
// fail or a disk that goes away in process.
#pragma once

#include <optional>
#include <vector>

#include "MemoryDevice.h"
#include "storage/device/CDiskDevice.h"

class MemoryDiskDevice : public CDiskDevice {
public:
    // Disk number -1 opens nothing of the disk backend.
    explicit MemoryDiskDevice(MemoryDevice& device) : CDiskDevice(-1), m_device(device) {}

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        return m_device.ReadSectors(buffer, firstSector, sectorCount);
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override {
        return m_device.ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    std::optional<uint64_t> GoneAtSector() override { return m_device.GoneAtSector(); }
    uint64_t GetTotalSectors() override { return m_device.GetTotalSectors(); }

private:
    MemoryDevice& m_device;
};
