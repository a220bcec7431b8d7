// A sector device over bytes in memory, for tests and fuzz targets: reads past the end fail, as on an image file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/device/IStorageDevice.h"

namespace velta::test {

class MemoryDevice : public IStorageDevice {
public:
    MemoryDevice() = default;
    // The bytes are padded with zeros to whole sectors.
    explicit MemoryDevice(std::string bytes) : m_bytes(std::move(bytes)) {
        m_bytes.resize((m_bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize, '\0');
    }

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
    uint64_t GetTotalSectors() override { return m_bytes.size() / kSectorSize; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    // Sectors [first, first + count) fail every read that touches them.
    void AddBadSectors(uint64_t first, uint64_t count) { m_bad.emplace_back(first, count); }
    std::string& Bytes() { return m_bytes; }

    uint64_t readCalls = 0;

private:
    std::string m_bytes;
    std::vector<std::pair<uint64_t, uint64_t>> m_bad;
};

}  // namespace velta::test
