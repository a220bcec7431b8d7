// Which sectors lie in clusters that files of a rebuilt tree use: the query the "Raw Files" branch asks.
#pragma once

#include <cstdint>

class IIsClusterUsed {
public:
    virtual bool IsClusterUsed(int64_t sector) = 0;

protected:
    ~IIsClusterUsed() = default;
};

class CClusterUseBitMap : public IIsClusterUsed {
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
