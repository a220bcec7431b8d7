// The state of one FAT or exFAT tree build: volume geometry, the table, directory bookkeeping and the bitmap of
// clusters that live files use.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "storage/device/IStorageDevice.h"

class CFileNode;
class CFileSystemNode;
class IDIRBuildCallback;
class IFATTable;

struct FATBuildContext {
    IDIRBuildCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    uint32_t type = 7;
    uint64_t partitionStart = 0;
    uint32_t sectorsPerCluster = 0;
    uint64_t rootSector = 0;
    uint32_t rootSectors = 0;
    uint32_t rootCluster = 0;
    bool rootKnown = false;
    uint64_t dataStart = 0;     // device sector of cluster 2
    uint64_t totalSectors = 0;  // of the partition
    IFATTable* fatTable = nullptr;  // not owned
    uint32_t buildStatus = 0;       // 2 once the user cancelled
    std::map<uint32_t, CFileNode*> nodesByCluster;
    std::set<uint32_t> visitedClusters;
    std::vector<uint32_t> clusterBitmap;  // bit i: cluster i + 2 is used by a live file
    uint64_t clusterBits = 0;
    CFileSystemNode* rootNode = nullptr;

    uint64_t ClusterBytes() const { return static_cast<uint64_t>(sectorsPerCluster) * 512; }
    // Clusters of the data area: the bound of every chain walk.
    uint64_t ClusterCount() const;
    // The cluster's first sector lies before the partition's end (never for a cluster below 2).
    bool IsClusterInside(uint64_t cluster) const;
    uint64_t ClusterToSector(uint64_t cluster) const { return dataStart + (cluster - 2) * sectorsPerCluster; }
    void MarkClusterUnit(uint64_t unit);
    bool IsClusterUnitMarked(uint64_t unit) const;
};

static constexpr uint32_t kBuildCancelled = 2;

// False when the geometry cannot describe a volume (no clusters, data past the end): the bitmap is never sized.
bool InitFATBuildContext(IStorageDevice* device, uint32_t type, FATBuildContext* context, IDIRBuildCallback* callback,
                         uint64_t partitionStart, uint32_t sectorsPerCluster, uint64_t rootSector,
                         uint32_t rootSectors, uint32_t rootCluster, bool rootKnown, uint64_t dataStart,
                         uint64_t totalSectors, IFATTable* fatTable);
void ReleaseFATBuildContext(FATBuildContext* context);
