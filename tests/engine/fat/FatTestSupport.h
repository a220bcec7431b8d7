// Shared pieces of the FAT tests: cached fixture images built by the scripts, and boot sectors of crafted volumes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fat/FatLayout.h"
#include "support/ByteBuilders.h"

namespace velta::test {

// Folder holding KIND.img, KIND.manifest and KIND.frag from make-fat-image.sh, cached like every fixture (rebuilt
// when the script changes); empty, with the test failed, when a tool is missing or the script fails.
std::string FatFixtureDir(const std::string& kind);

// A fresh copy of a fixture image in the running case's scratch folder.
std::string CopyFatFixture(const std::string& kind, const std::string& name);

// Makes an exFAT image with mkfs.exfat (cluster size like "4K"); false when mkfs.exfat fails.
bool MakeExFatImage(const std::string& path, uint64_t bytes, const std::string& clusterSize, const std::string& label);

// A volume no formatter makes, for layouts of crafted geometry: FAT16 (two FATs, a fixed root of rootEntries),
// FAT32 (two FATs) or exFAT (one FAT); the data area follows the FATs and the root.
struct CraftedVolume {
    uint32_t type;
    uint32_t firstFatSector;
    uint32_t fatSectors;
    uint32_t sectorsPerCluster;
    uint64_t totalSectors;
    uint32_t rootCluster = 2;
    uint16_t rootEntries = 512;
};

// Its boot sector, and the layout read from it at partitionStart.
std::vector<uint8_t> CraftedBootSector(const CraftedVolume& volume);
velta::Result<FatLayout> CraftedLayout(const CraftedVolume& volume, uint64_t partitionStart = 0);

// Bytes of a file at an offset, and a patch written in place (images are large; tests touch a few sectors).
std::string ReadBytesAt(const std::string& path, uint64_t offset, size_t count);
void WriteBytesAt(const std::string& path, uint64_t offset, const std::string& bytes);

}  // namespace velta::test
