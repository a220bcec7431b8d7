// Answers from the builder's bit vector whether a sector's cluster is used.
#include "CClusterUseBitMap.h"

bool CClusterUseBitMap::IsClusterUsed(int64_t sector) {
    if (sector < m_dataStart) return true;
    // A geometry without clusters (a damaged stored candidate) marks nothing as used in the data area.
    if (m_sectorsPerCluster == 0 || m_bitmap == nullptr) return false;
    const uint64_t unit = static_cast<uint64_t>(sector - m_dataStart) / m_sectorsPerCluster;
    if (unit >= m_clusterCount) return true;
    return (m_bitmap[unit / 32] >> (unit % 32)) & 1u;
}
