// Which sectors lie in clusters that files of a rebuilt tree use, from the bitmap its builder fills: the map every
// file system's found-partition tree hands the "Raw Files" branch.
#pragma once

#include <cstdint>

#include "IIsClusterUsed.h"

class CClusterUseBitMap final : public IIsClusterUsed {
public:
    // bitmap: bit u of word u / 32 set when cluster unit u is used; not owned.
    CClusterUseBitMap(const uint32_t* bitmap, int64_t dataStart, uint32_t sectorsPerCluster, uint64_t clusterCount)
        : m_bitmap(bitmap), m_dataStart(dataStart), m_sectorsPerCluster(sectorsPerCluster),
          m_clusterCount(clusterCount) {}

    bool IsClusterUsed(int64_t sector) override;

private:
    const uint32_t* m_bitmap;
    int64_t m_dataStart;
    uint32_t m_sectorsPerCluster;
    uint64_t m_clusterCount;
};
