// A sector device over bytes in memory, for tests and fuzz targets that enter through the production calls. Reads
// past the end fail, as on an image file; sectors can be marked unreadable.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/device/IStorageDevice.h"

class MemoryDevice : public IStorageDevice {
public:
    explicit MemoryDevice(uint64_t sectors) : m_bytes(sectors * kSectorSize, 0) {}
    MemoryDevice(const uint8_t* data, size_t size) : m_bytes(data, data + size) {
        m_bytes.resize((size + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
    }
    explicit MemoryDevice(const std::string& bytes)
        : MemoryDevice(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        ++readCalls;
        const uint64_t total = m_bytes.size() / kSectorSize;
        if (firstSector >= total || sectorCount > total - firstSector) return false;
        for (const auto& [first, count] : m_bad) {
            if (firstSector < first + count && first < firstSector + sectorCount) return false;
        }
        std::memcpy(buffer, m_bytes.data() + firstSector * kSectorSize, sectorCount * kSectorSize);
        return true;
    }
    uint64_t GetTotalSectors() override { return m_claimedSectors != 0 ? m_claimedSectors : m_bytes.size() / kSectorSize; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    uint8_t* Sector(uint64_t n) { return m_bytes.data() + n * kSectorSize; }
    // Sectors [first, first + count) fail every read that touches them.
    void AddBadSectors(uint64_t first, uint64_t count) { m_bad.emplace_back(first, count); }
    // The device reports sectors in all but holds only the bytes it was given: reads past them fail, as on a
    // truncated image. With no bytes it is only a size.
    void ClaimSectors(uint64_t sectors) { m_claimedSectors = sectors; }

    uint64_t readCalls = 0;

private:
    std::vector<uint8_t> m_bytes;
    std::vector<std::pair<uint64_t, uint64_t>> m_bad;
    uint64_t m_claimedSectors = 0;
};
