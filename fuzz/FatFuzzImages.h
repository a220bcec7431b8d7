// Small FAT12 and exFAT volumes built in memory as fuzz seeds, and a sector device over fuzz input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "storage/device/IStorageDevice.h"

// 200 sectors: a label, long names, a live and a deleted file, a subfolder with a deleted file.
std::string BuildFat12FuzzImage();
// 480 sectors of 512-byte clusters: label, bitmap, a chained deleted file, a contiguous folder with a deleted file.
std::string BuildExFatFuzzImage();

// The input as sectors; a last partial sector is dropped.
class FuzzInputDevice : public IStorageDevice {
public:
    FuzzInputDevice(const uint8_t* data, size_t size) : m_data(data), m_sectors(size / kSectorSize) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        if (first >= m_sectors || count > m_sectors - first) return false;
        std::memcpy(buffer, m_data + first * kSectorSize, count * kSectorSize);
        return true;
    }
    uint64_t GetTotalSectors() override { return m_sectors; }
    bool Open() override { return true; }
    bool Close() override { return true; }

private:
    const uint8_t* m_data;
    uint64_t m_sectors;
};
