// Test helpers.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace velta::test {

std::string ScratchDir(const std::string& name) {
    // ctest runs every case as its own process in parallel: the case's name keeps their folders apart.
    std::string owner = "no-test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        owner = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : owner) {
            if (c == '/') c = '_';
        }
    }
    std::filesystem::path dir = std::filesystem::path(VELTA_TEST_WORK_DIR) / owner / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool HaveTool(const std::string& tool) { return RunShell("command -v " + tool + " >/dev/null 2>&1") == 0; }

int RunShell(const std::string& command, std::string* out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out != nullptr) *out = std::move(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ProbePath() { return std::string(VELTA_TEST_TOOLS_DIR) + "/velta-probe"; }

std::string SourcePath(const std::string& relative) { return std::string(VELTA_SOURCE_DIR) + "/" + relative; }

void StampedDevice::Stamp(uint8_t* sector, uint64_t number) {
    for (size_t i = 0; i < kSectorSize; i += 8) std::memcpy(sector + i, &number, 8);
}

bool StampedDevice::IsStamped(const uint8_t* sector, uint64_t number) {
    for (size_t i = 0; i < kSectorSize; i += 8) {
        uint64_t v;
        std::memcpy(&v, sector + i, 8);
        if (v != number) return false;
    }
    return true;
}

bool StampedDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    reads.emplace_back(firstSector, sectorCount);
    if (firstSector >= m_total) return false;
    const uint64_t n = sectorCount < m_total - firstSector ? sectorCount : m_total - firstSector;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t s = firstSector + i;
        if (m_failCount != 0 && s >= m_failFirst && s < m_failFirst + m_failCount) return false;
        Stamp(static_cast<uint8_t*>(buffer) + i * kSectorSize, s);
    }
    return n == sectorCount;
}

}  // namespace velta::test
