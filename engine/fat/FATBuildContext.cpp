// Sets up and releases the state of one FAT tree build.
#include "FATBuildContext.h"

namespace {

// The most clusters any FAT or exFAT volume can address.
constexpr uint64_t kMaxClusters = 0xFFFFFFF6ull;

}  // namespace

uint64_t FATBuildContext::ClusterCount() const {
    const uint64_t end = partitionStart + totalSectors;
    if (sectorsPerCluster == 0 || dataStart >= end) return 0;
    return (end - dataStart) / sectorsPerCluster;
}

bool FATBuildContext::IsClusterInside(uint64_t cluster) const {
    if (cluster < 2 || sectorsPerCluster == 0) return false;
    const uint64_t end = partitionStart + totalSectors;
    return dataStart < end && (cluster - 2) < (end - dataStart + sectorsPerCluster - 1) / sectorsPerCluster;
}

void FATBuildContext::MarkClusterUnit(uint64_t unit) {
    if (unit < clusterBits) clusterBitmap[unit / 32] |= 1u << (unit % 32);
}

bool FATBuildContext::IsClusterUnitMarked(uint64_t unit) const {
    return unit < clusterBits && ((clusterBitmap[unit / 32] >> (unit % 32)) & 1u);
}

bool InitFATBuildContext(IStorageDevice* device, uint32_t type, FATBuildContext* c, IDIRBuildCallback* callback,
                         uint64_t partitionStart, uint32_t sectorsPerCluster, uint64_t rootSector,
                         uint32_t rootSectors, uint32_t rootCluster, bool rootKnown, uint64_t dataStart,
                         uint64_t totalSectors, IFATTable* fatTable) {
    *c = FATBuildContext{};
    c->callback = callback;
    c->device = device;
    c->type = type;
    c->partitionStart = partitionStart;
    c->sectorsPerCluster = sectorsPerCluster;
    c->rootSector = rootSector;
    c->rootSectors = rootSectors;
    c->rootCluster = rootCluster;
    c->rootKnown = rootKnown;
    c->dataStart = dataStart;
    c->totalSectors = totalSectors;
    c->fatTable = fatTable;
    if (sectorsPerCluster == 0 || dataStart >= partitionStart + totalSectors) return false;
    const uint64_t bits = c->ClusterCount() + 3;
    if (bits > kMaxClusters + 3) return false;
    c->clusterBits = bits;
    c->clusterBitmap.assign((bits + 31) / 32, 0);
    return true;
}

void ReleaseFATBuildContext(FATBuildContext* c) {
    c->nodesByCluster.clear();
    c->visitedClusters.clear();
    c->clusterBitmap.clear();
    c->clusterBitmap.shrink_to_fit();
    c->clusterBits = 0;
}
