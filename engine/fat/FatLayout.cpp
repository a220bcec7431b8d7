// Works out and checks the geometry of a FAT or exFAT volume from its boot sector.
#include "FatLayout.h"

#include <limits>
#include <optional>

#include "CFATDBR.h"
#include "CFATSearchedPartitionInfo.h"
#include "FatFormat.h"
#include "platform/CheckedMath.h"

using velta::CheckedAdd;
using velta::CheckedMul;
using velta::ParseError;

namespace {

// Zero needs its own test because it would pass the power-of-two one, and the layouts built below
// divide by this value. spc & (spc - 1) clears the lowest set bit: 8 & 7 is 0, so 8 passes; 12 &
// 11 is 8, so 12 fails.
bool ClusterSizeUsable(uint32_t spc, bool exfat) {
    const uint32_t largest = exfat ? fatfmt::kMaxExFatClusterSectors : fatfmt::kMaxFatClusterSectors;
    return spc != 0 && (spc & (spc - 1)) == 0 && spc <= largest;
}

// Entries one copy of the table holds: 1.5, 2 or 4 bytes each.
uint64_t TableEntries(uint32_t type, uint32_t fatSectors) {
    // Widened before the multiplication, since a 32-bit sector count times 512 can exceed 32 bits.
    // One sector gives 341 FAT12 entries, 256 FAT16 entries or 128 four-byte ones.
    const uint64_t bytes = static_cast<uint64_t>(fatSectors) * fatfmt::kSectorBytes;
    if (type == kFsFat12) return bytes * 2 / 3;
    if (type == kFsFat16) return bytes / 2;
    return bytes / 4;
}

}  // namespace

// Rounds up where m_clusterCount rounds down, so a last cluster cut short still counts. With data
// at 100, the end at 205 and 8 sectors a cluster, (105 + 7) / 8 = 14 admits clusters 2 to 15, and
// cluster 15 starts at 204. The early return keeps the subtractions from wrapping and the divisor
// from being 0.
bool FatLayout::IsClusterInside(uint64_t cluster) const {
    if (cluster < 2 || m_sectorsPerCluster == 0 || m_dataStartSector >= m_endSector) return false;
    return (cluster - 2) < (m_endSector - m_dataStartSector + m_sectorsPerCluster - 1) / m_sectorsPerCluster;
}

velta::Result<FatLayout> ReadFatLayout(const CFATDBR& boot, uint64_t partitionStart, FatLayoutCheck check) {
    if (!boot.IsValid()) return ParseError::BadSignature;
    FatLayout l;
    l.m_type = boot.GetType();
    l.m_sectorsPerCluster = boot.GetSectorsPerCluster();
    if (!ClusterSizeUsable(l.m_sectorsPerCluster, boot.IsExFAT())) return ParseError::BadGeometry;

    // Offsets from the partition's first sector; every field is at most 32 bits, so none of these overflow, but
    // the sums with the partition's start below may.
    const uint64_t total = boot.GetTotalSectors();
    const uint64_t data = boot.GetDataStartSector();
    const std::optional<uint64_t> fatArea = CheckedMul(boot.GetFATCount(), boot.GetFATSize());
    const std::optional<uint64_t> fatEnd = fatArea ? CheckedAdd(boot.GetFirstFATSector(), *fatArea) : std::nullopt;
    if (!fatEnd) return ParseError::Truncated;
    const bool volume = check == FatLayoutCheck::Volume;
    // Under Shape this test is skipped, so the lines below must cope with a data area that starts
    // at or past total.
    if (volume && (data >= total || *fatEnd > data)) return ParseError::Truncated;

    const std::optional<uint64_t> dataStart = CheckedAdd(partitionStart, data);
    const std::optional<uint64_t> rootSector = CheckedAdd(partitionStart, *fatEnd);
    const std::optional<uint64_t> end = CheckedAdd(partitionStart, total);
    // An end that overflows fails a Volume check only; under Shape it is stored below as the
    // largest 64-bit value.
    if (!dataStart || !rootSector || (volume && !end)) return ParseError::Truncated;

    // The comparison matters under Shape, where total - data could wrap to a huge count; such a
    // volume gets 0 clusters instead.
    l.m_clusterCount = total > data ? (total - data) / l.m_sectorsPerCluster : 0;
    // Cluster numbers start at 2, so the table needs two entries more than there are clusters: a
    // FAT16 table of one sector has 256 entries and covers at most 254 clusters.
    if (volume && (l.m_clusterCount == 0 || l.m_clusterCount + 2 > TableEntries(l.m_type, boot.GetFATSize())))
        return ParseError::Corrupt;

    l.m_partitionStart = partitionStart;
    l.m_totalSectors = total;
    l.m_endSector = end ? *end : std::numeric_limits<uint64_t>::max();
    // This sum needs no check of its own: the first FAT sector is not past fatEnd, whose sum with
    // partitionStart was checked above.
    l.m_firstFatSector = partitionStart + boot.GetFirstFATSector();
    l.m_fatSectors = boot.GetFATSize();
    l.m_fatCount = boot.GetFATCount();
    l.m_dataStartSector = *dataStart;
    l.m_rootCluster = boot.GetRootCluster();
    // The fixed root directory starts where the last FAT ends. 512 root entries of 32 bytes take
    // 32 sectors. For the other types both fields stay 0.
    if (l.m_type == kFsFat12 || l.m_type == kFsFat16) {
        l.m_rootSector = *rootSector;
        l.m_rootSectors = fatfmt::RootDirectorySectors(boot.GetRootEntryCount());
    }
    return l;
}

velta::Result<FatLayout> FatLayoutFromCandidate(const CFATSearchedPartitionInfo& c, bool rootKnown) {
    const uint32_t type = c.fileSystemType;
    if (type != kFsFat12 && type != kFsFat16 && type != kFsFat32 && type != kFsExFat) return ParseError::BadSignature;
    if (!ClusterSizeUsable(c.sectorsPerCluster, type == kFsExFat)) return ParseError::BadGeometry;
    // The candidate's sectors are signed, so negative values are refused here, before the casts to
    // unsigned would turn them into huge ones.
    if (c.startSector < 0 || c.totalSectors <= 0 || c.cluster0Sector < c.startSector) return ParseError::Truncated;
    const uint64_t start = static_cast<uint64_t>(c.startSector);
    const std::optional<uint64_t> end = CheckedAdd(start, static_cast<uint64_t>(c.totalSectors));
    // cluster0Sector is already a device sector, unlike the boot sector's data start, so the
    // partition's start is not added.
    const uint64_t data = static_cast<uint64_t>(c.cluster0Sector);
    if (!end || data >= *end) return ParseError::Truncated;
    FatLayout l;
    l.m_type = type;
    l.m_sectorsPerCluster = c.sectorsPerCluster;
    l.m_partitionStart = start;
    l.m_totalSectors = static_cast<uint64_t>(c.totalSectors);
    l.m_endSector = *end;
    l.m_firstFatSector = start + c.reservedSectors;
    l.m_fatSectors = c.sectorsPerFat;
    l.m_fatCount = type == kFsExFat ? 1 : 2;
    l.m_dataStartSector = data;
    l.m_clusterCount = (*end - data) / c.sectorsPerCluster;
    if (type == kFsFat12 || type == kFsFat16) {
        // An unknown root is stored as sector 0xFFFFFFFF with a length of 0 sectors. 2ull makes
        // the product 64 bits wide.
        l.m_rootSector = rootKnown ? start + c.reservedSectors + 2ull * c.sectorsPerFat : 0xFFFFFFFF;
        l.m_rootSectors = rootKnown ? c.rootDirectory : 0;
    } else if (type == kFsFat32) {
        l.m_rootCluster = rootKnown ? c.rootDirectory : 0;
    } else {
        l.m_rootCluster = c.rootDirectory;
    }
    return l;
}

const char* FatLayoutErrorText(ParseError error) {
    switch (error) {
        case ParseError::BadGeometry: return "sectors per cluster";
        case ParseError::Truncated: return "data area outside the volume";
        case ParseError::Corrupt: return "cluster count beyond the table";
        default: return nullptr;
    }
}
