// The partition layout's records: what the grid passes for a partition, one drawn box, and one band of boxes.
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr size_t kPartitionNameSize = 260;

struct PartitionBoxInfo {
    char name[kPartitionNameSize] = {};
    uint32_t fileSystem = 0;  // FileSystemType
    uint64_t firstSector = 0;
    uint64_t endSector = 0;
    double rank = 0;
};

struct PartitionBox {
    PartitionBoxInfo info;
    QRect rect;  // view coordinates
};

struct PartitionLayoutRow {
    QRect rect;
    std::vector<std::unique_ptr<PartitionBox>> boxes;  // in the order they were added
    uint64_t totalSectors = 0;
};
