// The geometry of one FAT12, FAT16, FAT32 or exFAT volume, worked out once from its boot sector and checked there:
// every reader of the volume (tree builders, run lists, tables, label search) takes this value.
#pragma once

#include <cstdint>

#include "engine/model/FileSystemType.h"
#include "platform/Result.h"

class CFATDBR;
class CFATSearchedPartitionInfo;

// How much of the boot sector's geometry must hold. A tree build needs a data area inside the volume and a table
// that covers every cluster of it. A label search reads the root and bounds its walk by the clusters there are, so
// it needs the shape alone: FAT12 counts only its 16-bit size field, so a FAT12 volume past 32 MiB has no data area
// by its own count and still shows its label.
enum class FatLayoutCheck { Shape, Volume };

// All sectors are device sectors unless the name says otherwise. A default layout has no clusters.
class FatLayout {
public:
    FatLayout() = default;

    uint32_t Type() const { return m_type; }
    bool IsExFAT() const { return m_type == kFsExFat; }
    uint64_t PartitionStart() const { return m_partitionStart; }
    uint64_t TotalSectors() const { return m_totalSectors; }  // of the partition, as the boot sector gives it
    uint64_t EndSector() const { return m_endSector; }        // PartitionStart + TotalSectors
    uint64_t FirstFATSector() const { return m_firstFatSector; }
    uint32_t FATSectors() const { return m_fatSectors; }  // one copy
    uint32_t FATCount() const { return m_fatCount; }
    // FAT12 and FAT16: the fixed root directory after the FATs.
    uint64_t RootSector() const { return m_rootSector; }
    uint32_t RootSectors() const { return m_rootSectors; }
    // FAT32 and exFAT: the root directory's first cluster (as read: not checked).
    uint32_t RootCluster() const { return m_rootCluster; }
    uint64_t DataStartSector() const { return m_dataStartSector; }  // cluster 2
    uint32_t SectorsPerCluster() const { return m_sectorsPerCluster; }
    uint64_t ClusterBytes() const { return static_cast<uint64_t>(m_sectorsPerCluster) * 512; }
    // Whole clusters between the data start and the partition's end: the bound of every chain walk.
    uint64_t ClusterCount() const { return m_clusterCount; }

    // The first sector of a cluster. Callers bound the cluster first (IsClusterInside): below 2 or past the
    // volume the sum wraps like any unsigned sum and names no sector of the volume.
    uint64_t ClusterToSector(uint64_t cluster) const { return m_dataStartSector + (cluster - 2) * m_sectorsPerCluster; }
    // The cluster a sector of the data area lies in, and whether the sector is its cluster's first. Callers pass a
    // sector at or past DataStartSector.
    uint64_t SectorToCluster(uint64_t sector) const { return (sector - m_dataStartSector) / m_sectorsPerCluster + 2; }
    bool IsClusterStart(uint64_t sector) const { return (sector - m_dataStartSector) % m_sectorsPerCluster == 0; }
    // A cluster (2 or more) whose offset into the data area, in sectors, is larger than the partition: what an
    // entry names then is damage, not a cluster of this volume.
    bool IsClusterPastPartition(uint64_t cluster) const {
        return (cluster - 2) * m_sectorsPerCluster > m_totalSectors;
    }
    // The cluster's first sector lies before the partition's end (never for a cluster below 2); a cluster cut
    // short by the partition's end still counts.
    bool IsClusterInside(uint64_t cluster) const;

private:
    friend velta::Result<FatLayout> ReadFatLayout(const CFATDBR& boot, uint64_t partitionStart, FatLayoutCheck check);
    friend velta::Result<FatLayout> FatLayoutFromCandidate(const CFATSearchedPartitionInfo& candidate, bool rootKnown);

    uint32_t m_type = kFsUnknown;
    uint64_t m_partitionStart = 0;
    uint64_t m_totalSectors = 0;
    uint64_t m_endSector = 0;
    uint64_t m_firstFatSector = 0;
    uint32_t m_fatSectors = 0;
    uint32_t m_fatCount = 0;
    uint64_t m_rootSector = 0;
    uint32_t m_rootSectors = 0;
    uint32_t m_rootCluster = 0;
    uint64_t m_dataStartSector = 0;
    uint32_t m_sectorsPerCluster = 0;
    uint64_t m_clusterCount = 0;
};

// The layout of the volume whose boot sector is boot, at device sector partitionStart. Fails with BadSignature for
// a sector of no FAT kind, else with the error whose FatLayoutErrorText the build log prints.
velta::Result<FatLayout> ReadFatLayout(const CFATDBR& boot, uint64_t partitionStart,
                                       FatLayoutCheck check = FatLayoutCheck::Volume);

// The layout a deep-scan candidate describes, whose boot sector may be gone: two FATs after its reserved sectors,
// the data area at its cluster0Sector. Its fields may come from a stored scan state, so they are checked as one
// unit: a FAT type, sectors per cluster a power of two up to 65536, cluster 2 inside the partition. Without
// rootKnown a FAT12/16 root is not located (FAT32 root cluster 0); exFAT keeps its root cluster, which bounds
// where its directories may lie.
velta::Result<FatLayout> FatLayoutFromCandidate(const CFATSearchedPartitionInfo& candidate, bool rootKnown);

// Why a layout failed, as the log says it: BadGeometry "sectors per cluster", Truncated "data area outside the
// volume", Corrupt "cluster count beyond the table"; null for a sector of no FAT kind.
const char* FatLayoutErrorText(velta::ParseError error);
