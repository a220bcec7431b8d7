// A sector device over bytes in memory, for tests and fuzz targets that enter through the production calls.
#pragma once

#include <cstring>
#include <vector>

#include "storage/device/IStorageDevice.h"

class MemoryDevice : public IStorageDevice {
public:
    explicit MemoryDevice(uint64_t sectors) : m_bytes(sectors * kSectorSize, 0) {}
    MemoryDevice(const uint8_t* data, size_t size) : m_bytes(data, data + size) {
        m_bytes.resize((size + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
    }
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        const uint64_t total = GetTotalSectors();
        if (firstSector >= total || sectorCount > total - firstSector) return false;
        std::memcpy(buffer, m_bytes.data() + firstSector * kSectorSize, sectorCount * kSectorSize);
        return true;
    }
    uint64_t GetTotalSectors() override { return m_bytes.size() / kSectorSize; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    uint8_t* Sector(uint64_t n) { return m_bytes.data() + n * kSectorSize; }

private:
    std::vector<uint8_t> m_bytes;
};
