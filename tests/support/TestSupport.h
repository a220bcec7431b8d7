// Shared test helpers: scratch folders, external tools, and a sector device that records its reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "storage/device/IStorageDevice.h"

namespace velta::test {

// A fresh folder under the build tree for the running test case, removed and recreated on each call.
std::string ScratchDir(const std::string& name);

// True when the command is on PATH.
bool HaveTool(const std::string& tool);

// Runs a shell command; returns its exit status and puts its standard output in out (when given).
int RunShell(const std::string& command, std::string* out = nullptr);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The probe built beside the tests.
std::string ProbePath();

// A path inside the source tree (fixture scripts).
std::string SourcePath(const std::string& relative);

// A device of n sectors, each stamped with its own number in every 8-byte word, that logs every read.
class StampedDevice : public IStorageDevice {
public:
    explicit StampedDevice(uint64_t totalSectors) : m_total(totalSectors) {}

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override { return m_total; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    // Sectors in [failFirst, failFirst + failCount) fail to read.
    void FailSectors(uint64_t first, uint64_t count) { m_failFirst = first, m_failCount = count; }

    std::vector<std::pair<uint64_t, uint64_t>> reads;  // (first, count) of each call

    static void Stamp(uint8_t* sector, uint64_t number);
    static bool IsStamped(const uint8_t* sector, uint64_t number);

private:
    uint64_t m_total;
    uint64_t m_failFirst = 0;
    uint64_t m_failCount = 0;
};

}  // namespace velta::test
