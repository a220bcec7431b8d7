// Builds the run lists of FAT and exFAT files and checks where deleted files start.
#include "FATRunLists.h"

#include <cstring>
#include <memory>

#include "FATDirEntry.h"
#include "FATTable.h"
#include "FatFormat.h"
#include "raw/FileHeaderCheck.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/RawFileType.h"
#include "platform/Log.h"

namespace {

// Turns a first cluster and a file size into runs of consecutive clusters, following FAT links
// where there are any and letting the size fix the length of the last run. The two Build functions
// pick the walk: live files also mark their clusters in the context's shared bitmap, while deleted
// files with a loaded FAT take separate walks that mark nothing. The Find functions test first
// sectors and may store a corrected first cluster in the properties, so a list built from that
// cluster needs the search done first.
constexpr uint32_t kFatLinkMax = 0x0FFFFFF7;
constexpr uint32_t kFat32EndOfChain = 0x0FFFFFFF;
constexpr uint32_t kDeletedLinkMax = 0x0FFFFFFE;
constexpr uint32_t kExFatLinkMax = 0xFFFFFFF7;
// 0xFFF: with the low 16 bits this spans the 28 bits of a FAT32 cluster number.
constexpr uint32_t kHighWords = 4095;

// Clusters still needed after the covered bytes, rounded up: with 4096-byte clusters, size 10000
// and 4096 covered, 5904 bytes are left and the answer is 2. It is 0 once the size is covered.
int64_t RemainderCount(const FATBuildContext* c, int64_t size, int64_t covered) {
    const int64_t cb = static_cast<int64_t>(c->ClusterBytes());
    const int64_t left = size > covered ? size - covered : 0;
    return (left + cb - 1) / cb;
}

// The run ends within the partition. Its end is counted in sectors from cluster 2 but compared with the
// partition's size counted from the partition's first sector, so the bound is loose by the sectors before the data
// area: it drops the runs of an entry that leaves the volume by more than that, and keeps everything else.
bool RunEndInside(const FATBuildContext* c, const DataRun& run) {
    if (run.start < 0 || run.count < 0) return false;
    // Widened to 128 bits before multiplying, so a huge count from a damaged entry cannot wrap
    // round and pass the test.
    const unsigned __int128 end = static_cast<unsigned __int128>(run.start + run.count) * c->SectorsPerCluster();
    if (end > c->layout.TotalSectors()) {
        ReleaseTrace("File overflows partition!");
        return false;
    }
    return true;
}

// A cluster number as a run start: cluster − 2 in 32 bits, so cluster 0 starts at 0xFFFFFFFE and fails the test.
int64_t RunStart(uint32_t cluster) { return static_cast<uint32_t>(cluster - 2); }

// Bits are numbered like run starts, so bit 0 is cluster 2. The clusterBits bound is needed
// because RunEndInside lets a run end slightly past the data area.
void MarkRuns(FATBuildContext* c, const CFATDataRunList& list) {
    for (const DataRun& r : list.Runs()) {
        for (int64_t i = 0; i < r.count && static_cast<uint64_t>(r.start + i) < c->clusterBits; ++i)
            c->MarkClusterUnit(static_cast<uint64_t>(r.start + i));
    }
}

// Follows a live chain; linkMax is the highest link value. A walk never takes more steps than the volume has
// clusters, so a looping chain ends (and fails) instead of adding one run a lap.
bool WalkLiveChain(FATBuildContext* c, CFATDataRunList* list, uint32_t a, int64_t size, bool useTable,
                   uint32_t linkMax, bool exfat) {
    DataRun run{RunStart(a), 1};
    int64_t covered = 0;
    const uint64_t maxSteps = c->ClusterCount() + 2;
    for (uint64_t steps = 0;; ++steps) {
        if (steps > maxSteps) return false;
        // Without a table the link reads as 0, which ends the chain at once, so the whole size
        // becomes one contiguous run from the first cluster.
        const uint32_t n = (useTable && c->fatTable != nullptr) ? c->fatTable->NextCluster(a) : 0;
        if (n >= 2 && n <= linkMax) {
            if (exfat && n >= 3 && !c->IsClusterInside(n)) {
                ReleaseTrace("File overflows partition!");
                return false;
            }
            if (n == a + 1) {
                ++run.count;
            } else {
                // A start of 0 is cluster 2, which an exFAT file's run may not begin at.
                if (exfat && (run.start == 0 || run.count == 0)) return false;
                if (!RunEndInside(c, run) || !list->AddRun(run)) return false;
                covered += run.count * static_cast<int64_t>(c->ClusterBytes());
                // The size is covered, so links beyond it are ignored.
                if (covered >= size) return true;
                run = DataRun{RunStart(n), 1};
            }
            a = n;
            continue;
        }
        // The size, not the links counted so far, sets the last run's length. With 4096-byte
        // clusters, size 20000 and the chain 5, 6, 9, end: run {3, 2} covers 8192 bytes, and the
        // remaining 11808 make the last run {7, 3}.
        run.count = RemainderCount(c, size, covered);
        if (exfat && (run.start == 0 || run.count == 0)) return false;
        return RunEndInside(c, run) && list->AddRun(run);
    }
}

bool ContiguousExFATRun(FATBuildContext* c, CFATDataRunList* list, uint32_t a, int64_t size) {
    const DataRun run{RunStart(a), RemainderCount(c, size, 0)};
    if (a < 2 || run.start == 0 || run.count <= 0) return false;
    // Counted from the data area's start, so this bound is exact, unlike the one in RunEndInside.
    const unsigned __int128 endSector =
        c->layout.DataStartSector() + static_cast<unsigned __int128>(run.start + run.count) * c->SectorsPerCluster();
    if (endSector > c->layout.EndSector()) return false;
    return list->AddRun(run);
}

// The buffer is cleared first because both callers ignore the result: with no device, or one that
// is gone, they judge zeros instead of uninitialised bytes.
bool ReadFirstSector(FATBuildContext* c, uint32_t cluster, uint8_t* sector) {
    std::memset(sector, 0, 512);
    return c->device != nullptr && !c->DeviceGone() && c->device->ReadSectors(sector, c->ClusterToSector(cluster), 1);
}

bool HeaderPasses(FATBuildContext* c, uint32_t cluster, RawFileType type, uint64_t size) {
    uint8_t sector[512];
    ReadFirstSector(c, cluster, sector);
    return CheckFileHeaderByType(sector, c, type, size);
}

bool DotPairAt(FATBuildContext* c, uint32_t cluster) {
    uint8_t sector[512];
    ReadFirstSector(c, cluster, sector);
    // IsDotPairSector does not look at byte 0, so the first dot has to be tested here.
    return sector[0] == '.' && IsDotPairSector(cluster, sector);
}

}  // namespace

// Needs a loaded FAT. It reports nothing: runs added before the walk stops stay in the list, and
// an empty list means that no start was usable.
void GuessDeletedFATRuns(FATBuildContext* c, CFATDataRunList* list, uint32_t a, int64_t size) {
    if (a < 2 || a > kDeletedLinkMax || size <= 0) return;
    uint32_t cl = a;
    int64_t covered = 0;
    const int64_t cb = static_cast<int64_t>(c->ClusterBytes());
    const uint64_t maxSteps = c->ClusterCount() + 2;
    for (uint64_t steps = 0; steps <= maxSteps; ++steps) {
        // Leaving the volume ends the guess but keeps the runs found so far, where the exFAT walk
        // discards its list.
        if (!c->IsClusterInside(cl)) return;
        const uint32_t n = c->fatTable->NextCluster(cl);
        if (n >= 3 && n <= kDeletedLinkMax) {
            list->AddRun({RunStart(cl), 1});
            covered += cb;
            cl = n;
            if (covered >= size) return;
        } else if (n == kFat32EndOfChain) {
            list->AddRun({RunStart(cl), 1});
            return;
        } else {
            // No usable link, as when the entry was freed to 0: the rest is taken as contiguous.
            // For first cluster 20, size 10000 and 4096-byte clusters this gives the single run
            // {18, 3}.
            list->AddRun({RunStart(cl), RemainderCount(c, size, covered)});
            return;
        }
    }
}

// The caller owns the returned list.
CFATDataRunList* BuildFATDataRunList(FATBuildContext* c, uint32_t a, int64_t size, bool deleted) {
    auto list = std::make_unique<CFATDataRunList>();
    if (deleted && c->fatTable != nullptr) {
        GuessDeletedFATRuns(c, list.get(), a, size);
        return list->GetRunCount() > 0 ? list.release() : nullptr;
    }
    // A deleted file gets here only when no FAT is loaded; useTable is then false and its size is
    // laid out as one run.
    if (!WalkLiveChain(c, list.get(), a, size, !deleted, kFatLinkMax, false)) return nullptr;
    MarkRuns(c, *list);
    return list.release();
}

bool WalkDeletedExFATRuns(FATBuildContext* c, CFATDataRunList* list, uint32_t a, int64_t size, uint8_t flags) {
    if (flags == fatfmt::kExFlagsNoFatChain) return ContiguousExFATRun(c, list, a, size);
    if (flags != fatfmt::kExFlagsFatChain) return false;
    DataRun run{RunStart(a), 1};
    int64_t covered = 0;
    const uint64_t maxSteps = c->ClusterCount() + 2;
    for (uint64_t steps = 0; steps <= maxSteps; ++steps) {
        const uint32_t n = c->fatTable->NextCluster(a);
        // Tested before the link range, since a cluster that points to itself would otherwise be
        // followed as a normal link.
        if (n == a) return false;
        if (n >= 2 && n <= kExFatLinkMax) {
            if (n == a + 1) {
                ++run.count;
            } else {
                // Only jumps are tested here; a run grown by consecutive links is tested by
                // RunEndInside when it is added.
                if (n >= 3 && !c->IsClusterInside(n)) {
                    ReleaseTrace("File overflows partition!");
                    return false;
                }
                if (run.start == 0 || run.count == 0 || !RunEndInside(c, run) || !list->AddRun(run)) return false;
                covered += run.count * static_cast<int64_t>(c->ClusterBytes());
                if (covered >= size) return true;
                run = DataRun{RunStart(n), 1};
            }
            a = n;
            continue;
        }
        run.count = RemainderCount(c, size, covered);
        if (run.start == 0 || run.count == 0) return false;
        return RunEndInside(c, run) && list->AddRun(run);
    }
    return false;
}

CFATDataRunList* BuildExFATDataRunList(uint32_t a, FATBuildContext* c, int64_t size, uint8_t flags, bool deleted) {
    auto list = std::make_unique<CFATDataRunList>();
    if (deleted && c->fatTable != nullptr) {
        // A failed walk may have added runs already; returning null frees them with the list.
        if (!WalkDeletedExFATRuns(c, list.get(), a, size, flags) || list->GetRunCount() == 0) return nullptr;
        return list.release();
    }
    if (flags == fatfmt::kExFlagsNoFatChain) {
        if (!ContiguousExFATRun(c, list.get(), a, size)) return nullptr;
    } else if (flags == fatfmt::kExFlagsFatChain) {
        // Also reached by a deleted file when no FAT is loaded; the walk then finds no links and
        // lays the size out contiguously.
        if (!WalkLiveChain(c, list.get(), a, size, true, kExFatLinkMax, true)) return nullptr;
    } else {
        return nullptr;
    }
    MarkRuns(c, *list);
    return list.release();
}

// Reads the first two 32-byte entries, so sector must hold at least 64 bytes. The "." entry has to
// name the very cluster it was read from, which is what confirms a guessed high word.
bool IsDotPairSector(uint32_t cluster, const uint8_t* sector) {
    FATDirEntry dot(sector);
    return sector[32] == '.' && sector[33] == '.' && dot.IsDirectory() && dot.GetFileSize() == 0 &&
           dot.GetFirstCluster() == cluster;
}

bool CheckDeletedFATFileHeader(FATBuildContext* c, const char* name, size_t nameLength, uint32_t cluster, int,
                               CFATFileProperties* properties) {
    const RawFileType type = RawFileTypeFromName(nameLength, name);
    // A type without a header check is accepted before the cluster is even looked at, so true does
    // not prove that the start is valid.
    if (!HasHeaderCheck(type)) return true;
    if (!c->IsClusterInside(cluster)) return false;
    return HeaderPasses(c, cluster, type, properties ? static_cast<uint64_t>(properties->GetFileSize()) : 0);
}

bool FindFileStartCluster(FATBuildContext* c, const char* name, size_t nameLength, uint32_t cluster, int,
                          CFATFileProperties* properties) {
    const RawFileType type = RawFileTypeFromName(nameLength, name);
    if (!HasHeaderCheck(type)) return true;
    const uint64_t size = properties ? static_cast<uint64_t>(properties->GetFileSize()) : 0;
    if (!c->IsClusterInside(cluster)) return false;
    if (HeaderPasses(c, cluster, type, size)) return true;
    // A high word is already present, so there is none to search for.
    if (cluster > 0xFFFF) return false;
    for (uint32_t h = 1; h <= kHighWords; ++h) {
        // Puts each possible high word above the stored low one: 0x1234 is tried as 0x11234, then
        // 0x21234, and so on.
        const uint32_t candidate = cluster | (h << 16);
        // Candidates only grow, so the first one outside the volume ends the search.
        if (!c->IsClusterInside(candidate)) return false;
        if (HeaderPasses(c, candidate, type, size)) {
            // Without properties the caller learns that a start exists, but not which cluster it
            // is.
            if (properties) properties->SetFirstCluster(candidate);
            return true;
        }
    }
    return false;
}

// The same search as for files, with the dot pair as proof instead of a header. The stored cluster
// is tried first, so properties change only when a different high word matches.
bool FindDirectoryStartCluster(FATBuildContext* c, uint32_t cluster, int, CFATFileProperties* properties) {
    if (!c->IsClusterInside(cluster)) return false;
    if (DotPairAt(c, cluster)) return true;
    if (cluster > 0xFFFF) return false;
    for (uint32_t h = 1; h <= kHighWords; ++h) {
        const uint32_t candidate = cluster | (h << 16);
        if (!c->IsClusterInside(candidate)) return false;
        if (DotPairAt(c, candidate)) {
            if (properties) properties->SetFirstCluster(candidate);
            return true;
        }
    }
    return false;
}
