// The state of one FAT or exFAT tree build: the volume's layout, the table, directory bookkeeping and the bitmap of
// clusters that live files use.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "FatLayout.h"
#include "storage/device/IStorageDevice.h"

class CFileNode;
class CFileSystemNode;
class IDIRBuildCallback;
class IFATTable;

struct FATBuildContext {
    IDIRBuildCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    FatLayout layout;
    bool rootKnown = false;
    IFATTable* fatTable = nullptr;  // not owned
    bool cancelled = false;         // the user cancelled while directories were read
    std::map<uint32_t, CFileNode*> nodesByCluster;
    std::set<uint32_t> visitedClusters;
    std::vector<uint32_t> clusterBitmap;  // bit i: cluster i + 2 is used by a live file
    uint64_t clusterBits = 0;
    CFileSystemNode* rootNode = nullptr;

    uint32_t Type() const { return layout.Type(); }
    uint32_t SectorsPerCluster() const { return layout.SectorsPerCluster(); }
    uint64_t ClusterBytes() const { return layout.ClusterBytes(); }
    // Clusters of the data area: the bound of every chain walk.
    uint64_t ClusterCount() const { return layout.ClusterCount(); }
    bool IsClusterInside(uint64_t cluster) const { return layout.IsClusterInside(cluster); }
    uint64_t ClusterToSector(uint64_t cluster) const { return layout.ClusterToSector(cluster); }
    // The device stopped answering: the build ends with the folders read so far.
    bool DeviceGone() const { return device != nullptr && device->GoneAtSector().has_value(); }
    void MarkClusterUnit(uint64_t unit);
    bool IsClusterUnitMarked(uint64_t unit) const;
};

// False when the layout has no data area, or more than a FAT can address: the bitmap is never sized then.
bool InitFATBuildContext(IStorageDevice* device, const FatLayout& layout, FATBuildContext* context,
                         IDIRBuildCallback* callback, bool rootKnown, IFATTable* fatTable);
void ReleaseFATBuildContext(FATBuildContext* context);
