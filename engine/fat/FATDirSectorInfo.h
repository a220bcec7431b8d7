// The test a deep scan runs on every sector: is it the start of a FAT directory, a further part of one, or neither.
#pragma once

#include <cstdint>

struct FATDirSectorInfo {
    static constexpr uint32_t kNotDirectory = 0;
    static constexpr uint32_t kDirectoryPart = 1;
    static constexpr uint32_t kDirectoryStart = 2;

    uint32_t kind = kNotDirectory;
    uint32_t entryCount = 0;
    uint32_t dotCluster = 0;
    uint32_t dotDotCluster = 0;
    uint32_t highestCluster = 0;

    // Looks at the 16 entries of a 512-byte sector; true when it is a directory sector (kind ≠ 0).
    bool Analyze(const uint8_t* sector);
};
