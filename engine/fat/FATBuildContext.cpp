// Sets up and releases the state of one FAT tree build.
#include "FATBuildContext.h"

namespace {

// The most clusters any FAT or exFAT volume can address.
constexpr uint64_t kMaxClusters = 0xFFFFFFF6ull;

}  // namespace

// The unit is the cluster number less 2: cluster 39 is unit 37, bit 5 of word 1. Units past the
// bitmap are dropped, so a damaged chain cannot write outside it.
void FATBuildContext::MarkClusterUnit(uint64_t unit) {
    if (unit < clusterBits) clusterBitmap[unit / 32] |= 1u << (unit % 32);
}

bool FATBuildContext::IsClusterUnitMarked(uint64_t unit) const {
    return unit < clusterBits && ((clusterBitmap[unit / 32] >> (unit % 32)) & 1u);
}

bool InitFATBuildContext(IStorageDevice* device, const FatLayout& layout, FATBuildContext* c,
                         IDIRBuildCallback* callback, bool rootKnown, IFATTable* fatTable) {
    *c = FATBuildContext{};
    c->callback = callback;
    c->device = device;
    c->layout = layout;
    c->rootKnown = rootKnown;
    c->fatTable = fatTable;
    if (layout.SectorsPerCluster() == 0 || layout.DataStartSector() >= layout.EndSector()) return false;
    const uint64_t bits = layout.ClusterCount() + 3;
    if (bits > kMaxClusters + 3) return false;
    c->clusterBits = bits;
    // Rounded up to whole words: 100 clusters give 103 bits and 4 words.
    c->clusterBitmap.assign((bits + 31) / 32, 0);
    return true;
}

// Drops just the pointers: the nodes belong to the tree, which CompleteBuild still returns after
// this call.
void ReleaseFATBuildContext(FATBuildContext* c) {
    c->nodesByCluster.clear();
    c->visitedClusters.clear();
    c->clusterBitmap.clear();
    c->clusterBitmap.shrink_to_fit();
    c->clusterBits = 0;
}
