// Shared pieces of the FAT tests: cached fixture images built by the scripts, and a device over bytes in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/device/IStorageDevice.h"

namespace velta::test {

// Folder holding KIND.img, KIND.manifest and KIND.frag, built once per build tree (under a lock); empty when the
// tools are missing.
std::string FatFixtureDir(const std::string& kind);

// A fresh copy of a fixture image in the running case's scratch folder.
std::string CopyFatFixture(const std::string& kind, const std::string& name);

// Makes an exFAT image with mkfs.exfat (cluster size like "4K"); false when the tool is missing or fails.
bool MakeExFatImage(const std::string& path, uint64_t bytes, const std::string& clusterSize, const std::string& label);

class MemoryDevice : public IStorageDevice {
public:
    explicit MemoryDevice(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    explicit MemoryDevice(uint64_t sectors) : m_bytes(sectors * kSectorSize, 0) {}

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        if (firstSector >= GetTotalSectors() || sectorCount > GetTotalSectors() - firstSector) return false;
        std::memcpy(buffer, m_bytes.data() + firstSector * kSectorSize, sectorCount * kSectorSize);
        ++reads;
        return true;
    }
    uint64_t GetTotalSectors() override { return m_bytes.size() / kSectorSize; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    uint8_t* Sector(uint64_t n) { return m_bytes.data() + n * kSectorSize; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint64_t reads = 0;

private:
    std::vector<uint8_t> m_bytes;
};

// Bytes of a file at an offset, and a patch written in place (images are large; tests touch a few sectors).
std::string ReadBytesAt(const std::string& path, uint64_t offset, size_t count);
void WriteBytesAt(const std::string& path, uint64_t offset, const std::string& bytes);

void PutLe16(uint8_t* p, uint16_t v);
void PutLe32(uint8_t* p, uint32_t v);

}  // namespace velta::test
