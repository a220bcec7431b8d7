// Finds FAT and exFAT volumes in a sector-by-sector scan and keeps the directory sectors that rebuild them.
#include "CFATSearchController.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "CFATDBR.h"
#include "FATCompleteTree.h"
#include "FATDirEntry.h"
#include "FATDirSectorInfo.h"
#include "FatFormat.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "platform/Utf16.h"

using namespace fatfmt;

namespace {

// ExFatRootCandidate demands exactly this length of an up-case entry, then uses it to work out how
// many clusters lie between the table and the root directory.
constexpr uint64_t kUpcaseTableBytes = 5836;
constexpr uint8_t kFatMediaStart[8] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Devices from this size on hold no FAT12 or FAT16 volume: more clusters than the type counts, at 128 sectors each.
constexpr int64_t kFAT12DeviceLimit = 524161;
// 65535 clusters of 128 sectors make 8388480, one less than this limit. CollectPartitions compares
// both limits with the number of sectors analysed.
constexpr int64_t kFAT16DeviceLimit = 8388481;

// Cluster counts of each type, [low, high).
struct ClusterRange {
    uint32_t low, high;
};
// The FAT ranges meet without overlapping: 4084 clusters are FAT12, 4085 are FAT16 and 65524 are
// FAT32. The exFAT folder range starts where FAT32 does, so the cluster count cannot tell those
// two apart and the order of the tests in GuessFatTypeFromGeometry decides.
constexpr ClusterRange kFAT12Clusters{1, 4085}, kFAT16Clusters{4085, 65524}, kFAT32Clusters{65524, 0x0FFFFFF4},
    kExFATClusters{3, 0xFFFFFFF6}, kExFATFolderClusters{65524, 0xFFFFFFF6};

bool InRange(uint64_t n, ClusterRange r) { return n >= r.low && n < r.high; }

// Keeps the bits for FAT copies that were found and drops the separate "used" bits, which depend
// on the scan settings.
uint32_t FatCopyBits(uint32_t flags) { return flags & (kFATEvidenceFirstCopy | kFATEvidenceSecondCopy); }

constexpr uint32_t kFATCopiesBoth = kFATEvidenceFirstCopy | kFATEvidenceSecondCopy;

// The searcher's own weight of a kept candidate; -1 drops it.
int64_t SearcherWeight(const CFATSearchedPartitionInfo& c) {
    // The weight is a FAT part plus a boot part. A FAT32 candidate with both copies and a boot
    // sector gets 300 + 45 = 345; a FAT16 one known from folders alone gets 10 + 10 = 20. An exFAT
    // candidate without a FAT copy leaves early with -1.
    const uint32_t copies = FatCopyBits(c.evidenceFlags);
    const uint32_t type = c.fileSystemType;
    int64_t fatPart;
    if (copies == kFATCopiesBoth) fatPart = type == kFsFat32 ? 300 : 50;
    else if (copies != 0) fatPart = type == kFsExFat ? 200 : 45;
    else if (type == kFsExFat) return -1;
    else fatPart = 10;
    int64_t bootPart;
    switch (type) {
        case kFsFat32:
            bootPart = (c.evidenceFlags & (kFATEvidenceFAT32Boot | kFATEvidenceFAT32BackupBoot)) ? 45 : 10;
            break;
        case kFsExFat:
            bootPart = (c.evidenceFlags & (kFATEvidenceExFATBoot | kFATEvidenceExFATBackupBoot)) ? 45 : 10;
            break;
        default:
            bootPart = (c.evidenceFlags & (kFATEvidenceFAT12Boot | kFATEvidenceFAT16Boot)) ? 50 : 10;
            break;
    }
    return fatPart + bootPart;
}

// The entries of one set must agree on being live or deleted: a live file entry followed by a
// deleted stream entry is no set.
bool IsExFatSetEntryType(const ExFATDirEntry& e, bool deleted, uint8_t live, uint8_t dead) {
    return e.GetTypeByte() == (deleted ? dead : live);
}

}  // namespace

// A strict test for a directory's first sector: a complete set of file, stream and name entries
// has to begin at byte 0. ParseExFatEntries is looser and takes sets at any entry of the sector,
// so AnalyzeSectors asks this one first.
bool IsExFatFileSetStart(const uint8_t* sector) {
    ExFATDirEntry file(sector);
    const bool deleted = file.GetTypeByte() == kExTypeDeletedFile;
    if (!deleted && file.GetTypeByte() != kExTypeFile) return false;
    if (!file.AreTimesValid()) return false;
    // The count covers the stream entry and the name entries, so 2 to 18 means 1 to 17 names.
    const uint32_t secondary = sector[kExFileSecondaryCount];
    if (secondary < 2 || secondary > 18) return false;
    ExFATDirEntry stream(sector + kEntryBytes);
    if (!IsExFatSetEntryType(stream, deleted, kExTypeStream, kExTypeDeletedStream)) return false;
    if (stream.GetFirstCluster() < 5 || stream.GetValidDataLength() == 0 || stream.GetNameLength() == 0) return false;
    // Only this sector is checked. With 16 entries to a sector, 14 names fit behind the file and
    // stream entries, so a set with 17 names has its last three left untested.
    const uint32_t names = std::min<uint32_t>(secondary - 1, kEntriesPerSector - 2);
    for (uint32_t k = 0; k < names; ++k) {
        ExFATDirEntry name(sector + (2 + k) * kEntryBytes);
        if (!IsExFatSetEntryType(name, deleted, kExTypeName, kExTypeDeletedName)) return false;
    }
    return true;
}

// Guesses the type of a volume from where cluster 2 starts (c0) and its cluster size, with no boot
// sector at hand. Types are tried as FAT32, FAT16, FAT12, then exFAT, and the first that fits
// wins. A zero cluster size or a c0 outside the device gives kFsUnknown with zero clusters.
FatGeometryGuess GuessFatTypeFromGeometry(int64_t c0, uint32_t spc, uint64_t deviceSectors) {
    FatGeometryGuess g{kFsUnknown, 0, 0};
    if (spc == 0 || c0 < 0 || static_cast<uint64_t>(c0) >= deviceSectors) return g;
    // The device bounds the clusters; the room for two FATs before c0 may bound them further. 32-bit arithmetic
    // from here on, as FAT volumes never pass 2^32 sectors.
    uint32_t n = static_cast<uint32_t>((deviceSectors - static_cast<uint64_t>(c0)) / spc);
    // The most sectors each of two equal FATs can have in front of c0.
    const uint32_t half = static_cast<uint32_t>(c0 / 2);
    // Besides answering, this sets g.fatSectors and may lower n. When it returns false both are
    // untouched, so the next type is tested against the device's own cluster count.
    auto fits = [&](ClusterRange range, uint32_t fat, uint32_t fromHalf) {
        if (!InRange(n, range)) return false;
        if (half >= fat) {
            g.fatSectors = fat;
            return true;
        }
        // Too little room for a FAT that maps n clusters, so n shrinks to what half can map. For
        // FAT32 with c0 = 2000 and n = 1000000, a FAT would need 7813 sectors but half is 1000;
        // 1000 sectors map 128000 clusters, still in range, so n becomes 128000.
        if (InRange(fromHalf, range)) {
            n = fromHalf;
            g.fatSectors = half;
            return true;
        }
        return false;
    };
    // Sizes are counted in half-bytes, 1024 to a sector: an entry takes 8 in FAT32, 4 in FAT16 and
    // 3 in FAT12. Adding 1023 before the shift rounds up to whole sectors.
    if (fits(kFAT32Clusters, (8 * n + 1023) >> 10, (half << 10) >> 3)) g.type = kFsFat32;
    else if (fits(kFAT16Clusters, (4 * n + 1023) >> 10, (half << 10) >> 2)) g.type = kFsFat16;
    else if (fits(kFAT12Clusters, (3 * n + 1023) >> 10, half * 1024 / 3)) g.type = kFsFat12;
    else {
        // exFAT is tested for the room of one FAT before c0, not two.
        const uint32_t fat = (8 * n + 1023) >> 10;
        const uint32_t fromStart = (static_cast<uint32_t>(c0) << 10) >> 3;
        if (InRange(n, kExFATFolderClusters) && (static_cast<uint64_t>(c0) >= fat || InRange(fromStart, kExFATFolderClusters))) {
            g.type = kFsExFat;
            g.fatSectors = fat;
        }
    }
    g.clusters = g.type == kFsUnknown ? 0 : n;
    return g;
}

// Candidates still in the map belong to the controller. Those handed out by CollectPartitions have
// left it, and m_expectedFats holds only further pointers to the same objects, so nothing is
// deleted through it.
CFATSearchController::~CFATSearchController() {
    for (auto& [key, c] : m_candidates) delete c;
}

bool CFATSearchController::SupportsFsType(int type) {
    return type == kFsFat12 || type == kFsFat16 || type == kFsFat32 || type == kFsExFat;
}

// Gathers volume parameters that ExFatRootCandidate needs later. A field of 0 means not yet known,
// and a known value is not replaced, so the first exFAT boot sector to supply one wins.
void CFATSearchController::TakeExFatParameters(const CFATDBR& dbr) {
    if (!dbr.IsExFAT()) return;
    velta::ByteReader r(dbr.GetSector(), kSectorBytes);
    if (m_exFatFatOffset == 0) m_exFatFatOffset = dbr.GetFirstFATSector();
    if (m_exFatRootSector == 0) {
        const uint64_t root = dbr.GetRootCluster();
        // Clusters are numbered from 2. With the heap at 4096, 64 sectors per cluster and the root
        // in cluster 5, the result is 4096 + 3 * 64 = 4288, counted from the volume's first
        // sector.
        if (root >= 2) m_exFatRootSector = static_cast<int64_t>((root - 2) * dbr.GetSectorsPerCluster() + r.le32(kExClusterHeapOffset));
    }
    if (m_exFatTotalSectors == 0) m_exFatTotalSectors = static_cast<int64_t>(dbr.GetTotalSectors());
}

// Reads the start of the device for exFAT parameters before the scan. It creates no candidate and
// returns true even if nothing could be read, so an unreadable start does not stop the search.
bool CFATSearchController::Prepare() {
    if (m_device == nullptr) return true;
    uint8_t* sector = m_window.data();
    if (!m_device->ReadSectors(sector, 0, 1) && !m_device->ReadSectors(sector, 12, 1)) return true;
    CFATDBR first(sector);
    // The copy at sector 12 is consulted only when the first sector read is no valid boot sector.
    if (!first.IsValid()) {
        uint8_t backup[kSectorBytes];
        if (m_device->ReadSectors(backup, 12, 1)) {
            CFATDBR second(backup);
            if (second.IsExFAT()) TakeExFatParameters(second);
        }
    }
    if (first.IsExFAT()) TakeExFatParameters(first);
    return true;
}

// Loads up to a window of sectors into the controller's own buffer and points m_windowAt at it. On
// false the buffer's content must not be parsed.
bool CFATSearchController::FillWindow(uint64_t sector, uint64_t count) {
    count = std::min<uint64_t>(count, kWindowBytes / kSectorBytes);
    // AnalyzeSectors may have left this pointing into a block of the block reader, so it is set
    // back to the own buffer.
    m_windowAt = m_window.data();
    if (m_device == nullptr || count == 0 || !m_device->ReadSectors(m_window.data(), sector, count)) return false;
    // Entry sets are parsed past the sector: what was not read must not be an earlier sector's bytes.
    std::memset(m_window.data() + count * kSectorBytes, 0, kWindowBytes - count * kSectorBytes);
    return true;
}

// Classifies each sector by the first test that matches: boot sector, FAT start, exFAT root, start
// of an exFAT directory, other exFAT file entries, then FAT directory. The helpers read the sector
// through m_windowAt, which has to point at it before they are called. Candidates, directory
// records and identified files pile up in members until CollectPartitions or Save uses them.
// Unreadable sectors are skipped and the result is still true.
bool CFATSearchController::AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) {
    // Counts the sectors asked for, including those that turn out unreadable; CollectPartitions
    // uses the sum to rule out FAT12 and FAT16.
    m_analysedSectors += static_cast<int64_t>(count);
    using enum SearchCounter;
    auto add = [stats](SearchCounter counter, int64_t n) {
        if (stats != nullptr) stats->At(counter) += n;
    };
    const uint64_t end = firstSector + count;
    // The block where it lies, with zeros behind it where a window runs past its end; a block that cannot be read
    // whole is read window by window.
    const uint8_t* block = m_blockReader.Read(m_device, firstSector, count, count + kWindowSectors - 1);
    for (uint64_t s = firstSector; s < end; ++s) {
        if (block != nullptr) {
            m_windowAt = block + (s - firstSector) * kSectorBytes;
        } else if (!FillWindow(s, std::min<uint64_t>(kWindowSectors, end - s))) {
            continue;
        }
        // A cheap way out for blank sectors. A boot sector needs a nonzero first byte, and a FAT
        // directory entry starting with 0 ends its directory.
        if (m_windowAt[0] == 0) continue;
        const int64_t at = static_cast<int64_t>(s);
        const uint8_t* w = m_windowAt;
        // A sector with the signature that yields no candidate is not dropped here; it goes on
        // through the remaining tests.
        if (HasBootSignature(w) && AddBootSectorCandidates(at)) {
            ReleaseTrace("Found a valid DBR at sector:%" PRId64, at);
            add(kFatBootRecords, 1);
            continue;
        }
        // FAT sectors leave the chain here even if no candidate expected a FAT at this position,
        // so their entries are not parsed as a directory.
        if (HasFATStartSignature(w) || std::memcmp(w, kFatMediaStart, sizeof kFatMediaStart) == 0) {
            FatCopyFound(at);
            continue;
        }
        if (ExFatRootCandidate(at)) continue;
        if (IsExFatFileSetStart(w)) {
            add(kFatFolders, 1);
            add(kTotalFilesFound, ParseExFatEntries(at));
            ReleaseTrace("Found a valid first dir entry at sector:%" PRId64, at);
            Record(FATDirSectorRecord::ExFATSector(at, true));
            continue;
        }
        if (const uint32_t files = ParseExFatEntries(at); files > 0) {
            add(kFatFolderParts, 1);
            add(kTotalFilesFound, files);
            ReleaseTrace("Found a valid part dir entry at sector:%" PRId64, at);
            Record(FATDirSectorRecord::ExFATSector(at, false));
            continue;
        }
        FATDirSectorInfo info;
        if (!info.Analyze(w)) continue;
        if (info.kind == FATDirSectorInfo::kDirectoryStart) {
            ReleaseTrace("Found a valid first dir entry at sector:%" PRId64, at);
            // The dot entry gives the cluster this very sector begins, and that pairing of sector
            // and cluster is what lets the volume's layout be solved.
            CandidatesFromDirCluster(at, info.dotCluster);
            add(kFatFolders, 1);
            Record(FATDirSectorRecord::FirstSector(at, info.dotCluster, info.dotDotCluster));
        } else {
            add(kFatFolderParts, 1);
            ReleaseTrace("Found a valid part dir entry at sector:%" PRId64, at);
            Record(FATDirSectorRecord::FurtherPart(at));
        }
        add(kTotalFilesFound, info.entryCount);
        for (size_t i = 0; i < kEntriesPerSector; ++i) {
            FATDirEntry e;
            if (!e.Assign(w + i * kEntryBytes)) break;
            // Only plain files are kept as identified files; long-name parts, folders and labels
            // are passed over.
            if (e.IsLongNameEntry() || e.IsDirectory() || e.IsVolumeLabel()) continue;
            std::string name;
            e.FormatShortName(name, false);
            // The cluster is stored as an index from cluster 2, so first cluster 7 becomes 5. A
            // file without data, with first cluster 0, becomes -2.
            AddIdentifiedFile(m_identified, name.c_str(), static_cast<uint8_t>(std::min<size_t>(name.size(), 255)),
                              static_cast<int64_t>(e.GetFirstCluster()) - 2, at);
        }
    }
    return true;
}

// Reads the exFAT sets that start in the current sector and returns how many gave a usable name.
// Folders are noted in m_exFatDirs along the way, so the map can grow even when the result is 0. A
// set that fails a check is skipped and the search resumes at the next entry.
uint32_t CFATSearchController::ParseExFatEntries(int64_t s) {
    uint32_t files = 0;
    const uint8_t* w = m_windowAt;
    // Most sectors hold no file entry at all: their type bytes tell before any entry is parsed.
    bool anyFile = false;
    for (size_t offset = 0; offset < kSectorBytes && !anyFile; offset += kEntryBytes) {
        anyFile = w[offset] == kExTypeFile || w[offset] == kExTypeDeletedFile;
    }
    if (!anyFile) {
        m_lastExFatFileCount = 0;
        return 0;
    }
    for (size_t offset = 0; offset < kSectorBytes; offset += kEntryBytes) {
        ExFATDirEntry file;
        if (!file.Assign(w + offset) || (!file.IsFile() && !file.IsDeletedFile())) continue;
        const bool deleted = file.IsDeletedFile();
        const uint32_t n = file.GetNameEntryCount();
        // Seventeen name entries of 15 units each hold the longest name, 255 units.
        if (!file.AreTimesValid() || n < 1 || n > 17) continue;
        ExFATDirEntry stream(w + offset + kEntryBytes);
        if (!IsExFatSetEntryType(stream, deleted, kExTypeStream, kExTypeDeletedStream)) continue;
        const uint32_t cluster = stream.GetFirstCluster();
        const uint32_t nameLength = stream.GetNameLength();
        if (cluster <= 1 || nameLength < 1 || nameLength > 255) continue;
        // The first entry seen for a cluster is kept; later ones naming the same cluster are
        // ignored.
        if (file.IsDirectory() && m_exFatDirs.count(cluster) == 0) {
            ExFATDirRecord rec;
            rec.key = cluster;
            rec.sector = s;
            rec.offset = static_cast<uint32_t>(offset);
            rec.firstCluster = cluster;
            m_exFatDirs.emplace(cluster, rec);
        }
        // Names of one or two units are not used as identified files or counted. This comes after
        // the folder record, so a folder with a short name is still noted.
        if (nameLength <= 2) continue;
        // The name entries follow in the window; the set may run on into the next two sectors.
        std::u16string name;
        bool named = true;
        for (uint32_t k = 0; k < n && named && name.size() < nameLength; ++k) {
            const size_t at = offset + (2 + k) * kEntryBytes;
            ExFATDirEntry piece(w + at);
            // The last piece holds only the rest of the name: 20 units are read as 15 and then 5.
            const int units = static_cast<int>(std::min<size_t>(kExNameUnitsPerEntry, nameLength - name.size()));
            // The farthest set starts at offset 480 with 17 names. Its last piece lies at 480 + 18
            // * 32 = 1056 and ends at 1088, within the third sector.
            named = at + kEntryBytes <= kWindowBytes &&
                    IsExFatSetEntryType(piece, deleted, kExTypeName, kExTypeDeletedName) &&
                    piece.GetNameUnits(name, units);
        }
        if (!named || name.empty()) continue;
        const std::string text = velta::Utf16ToNarrow(name);
        AddIdentifiedFile(m_identified, text.c_str(), static_cast<uint8_t>(std::min<size_t>(text.size(), 255)),
                          static_cast<int64_t>(cluster) - 2, s);
        ++files;
    }
    m_lastExFatFileCount = files;
    return files;
}

// A candidate is identified by its data start together with its cluster size. Several cluster
// sizes may share one c0, hence the walk over the equal range; null means there is no such pair.
CFATSearchedPartitionInfo* CFATSearchController::FindSameCandidate(int64_t c0, uint32_t spc) const {
    auto [first, last] = m_candidates.equal_range(c0);
    for (auto it = first; it != last; ++it) {
        if (it->second->sectorsPerCluster == spc) return it->second;
    }
    return nullptr;
}

// Takes ownership. The map keeps its own copy of cluster0Sector as the key, so that field must not
// change while the candidate is listed.
void CFATSearchController::Insert(CFATSearchedPartitionInfo* c) { m_candidates.emplace(c->cluster0Sector, c); }

// Removes the candidate from both maps before deleting it; otherwise FatCopyFound could follow a
// dangling pointer. The whole of m_expectedFats is searched because one candidate may be listed
// there for two FATs.
void CFATSearchController::Discard(CFATSearchedPartitionInfo* c) {
    for (auto it = m_candidates.begin(); it != m_candidates.end();) {
        it = it->second == c ? m_candidates.erase(it) : std::next(it);
    }
    for (auto it = m_expectedFats.begin(); it != m_expectedFats.end();) {
        it = it->second == c ? m_expectedFats.erase(it) : std::next(it);
    }
    delete c;
}

// Builds a candidate for a volume starting at s, or returns null when the geometry does not hold
// together. For a backup boot sector, s is the volume start the caller worked out, not the sector
// that was read. The caller owns the result.
CFATSearchedPartitionInfo* CFATSearchController::CreateCandidateFromBootSector(const CFATDBR& dbr, int64_t s,
                                                                               bool backup) {
    if (m_device == nullptr || s < 0 || !dbr.IsValid()) return nullptr;
    const uint64_t device = m_device->GetTotalSectors();
    const uint64_t start = static_cast<uint64_t>(s);
    if (start >= device) return nullptr;
    uint64_t v = dbr.GetTotalSectors();
    // A volume that claims to run past the device is cut at the device's end, and its cluster
    // count follows from what is left.
    if (start + v > device) v = device - start;
    velta::ByteReader r(dbr.GetSector(), kSectorBytes);
    const uint32_t type = dbr.GetType();
    const uint64_t n = dbr.GetFATCount(), fat = dbr.GetFATSize(), reserved = dbr.GetFirstFATSector();
    const uint32_t spc = dbr.GetSectorsPerCluster();
    uint64_t c0 = 0, k = 0;
    uint32_t root = 0, bit = 0;
    ClusterRange range{};
    switch (type) {
        case kFsFat12:
        case kFsFat16: {
            const uint32_t rootSectors = RootDirectorySectors(dbr.GetRootEntryCount());
            // The fixed root directory lies between the FATs and cluster 2. Start 63, 1 reserved
            // sector, two FATs of 250 and a 32-sector root give 63 + 500 + 32 + 1 = 596.
            c0 = start + n * fat + rootSectors + reserved;
            range = type == kFsFat12 ? kFAT12Clusters : kFAT16Clusters;
            k = type == kFsFat12 ? 3 : 4;
            root = rootSectors;
            bit = backup ? 0u : static_cast<uint32_t>(type == kFsFat12 ? kFATEvidenceFAT12Boot : kFATEvidenceFAT16Boot);
            break;
        }
        case kFsFat32:
            // The FAT32 root is an ordinary cluster chain, so no root sectors are added and root
            // holds a cluster number instead.
            c0 = start + n * fat + reserved;
            range = kFAT32Clusters;
            k = 8;
            root = dbr.GetRootCluster();
            bit = backup ? kFATEvidenceFAT32BackupBoot : kFATEvidenceFAT32Boot;
            break;
        case kFsExFat:
            c0 = start + r.le32(kExClusterHeapOffset);
            range = kExFATClusters;
            k = 8;
            root = dbr.GetRootCluster();
            bit = backup ? kFATEvidenceExFATBackupBoot : kFATEvidenceExFATBoot;
            break;
        default: return nullptr;
    }
    // Guards the division below and the subtraction, which would wrap if the data area began at or
    // past the volume's end.
    if (spc == 0 || start + v <= c0) return nullptr;
    const uint64_t clusters = static_cast<uint32_t>(start + v - c0) / spc;
    // The FAT must be large enough for the clusters, with k half-bytes per entry: 50000 FAT16
    // clusters need (200000 + 1023) >> 10 = 196 sectors.
    if (!InRange(clusters, range) || fat < ((k * clusters + 1023) >> 10)) return nullptr;
    if ((type == kFsFat32 || type == kFsExFat) && root > clusters) return nullptr;
    CFATSearchedPartitionInfo* c = CreateFATSearchedPartitionInfo();
    c->fileSystemType = type;
    c->sectorsPerCluster = spc;
    c->cluster0Sector = static_cast<int64_t>(c0);
    c->startSector = s;
    c->totalSectors = static_cast<int64_t>(v);
    c->matchedFiles = 0;
    c->matchedFolders = 0;
    c->reservedSectors = static_cast<uint32_t>(reserved);
    c->sectorsPerFat = static_cast<uint32_t>(fat);
    c->clusterCount = static_cast<uint32_t>(clusters);
    c->rootDirectory = root;
    c->evidenceFlags = bit;
    c->identityTag = NextCandidateIdentityTag();
    return c;
}

// Takes over made, which is either inserted or deleted, so the caller must not touch it
// afterwards. An equal candidate with one of blockingBits stays and the new one goes.
void CFATSearchController::PlaceBootCandidate(CFATSearchedPartitionInfo* made, uint32_t blockingBits,
                                              bool expectSecondFat) {
    CFATSearchedPartitionInfo* same = FindSameCandidate(made->cluster0Sector, made->sectorsPerCluster);
    if (same != nullptr && (same->evidenceFlags & blockingBits) != 0) {
        delete made;
        return;
    }
    if (same != nullptr) {
        // Folder candidates of this data area give way to the boot sector's; those with a boot bit of their own
        // (another cluster size) stay.
        std::vector<CFATSearchedPartitionInfo*> leaving;
        // The candidates are collected first because Discard erases from the map being walked,
        // which would invalidate the iterator.
        auto [first, last] = m_candidates.equal_range(made->cluster0Sector);
        for (auto it = first; it != last; ++it) {
            if (it->second == same || (it->second->evidenceFlags & kFATEvidenceBootAll) == 0) leaving.push_back(it->second);
        }
        for (CFATSearchedPartitionInfo* c : leaving) Discard(c);
        Insert(made);
        return;
    }
    Insert(made);
    // With start 63, 32 reserved sectors and FATs of 1000, copies are expected at sectors 95 and
    // 1095, where FatCopyFound will look them up.
    const int64_t firstFat = made->startSector + made->reservedSectors;
    m_expectedFats.emplace(firstFat, made);
    if (expectSecondFat) m_expectedFats.emplace(firstFat + made->sectorsPerFat, made);
}

// Makes candidates from the boot sector in the current window. True means the sector described a
// plausible volume, even if PlaceBootCandidate then dropped the result as a duplicate.
bool CFATSearchController::AddBootSectorCandidates(int64_t s) {
    if (GetScanSettings()->useBootRecords == 0 || s < 0) return false;
    CFATDBR dbr(m_windowAt);
    if (!dbr.IsValid()) return false;
    TakeExFatParameters(dbr);
    // FAT12, FAT16 and FAT32 are expected to have a second FAT whatever the count says; exFAT only
    // when its boot sector names two.
    const bool secondFat = !dbr.IsExFAT() || dbr.GetFATCount() >= 2;
    bool made = false;
    if (CFATSearchedPartitionInfo* c = CreateCandidateFromBootSector(dbr, s, false)) {
        made = true;
        PlaceBootCandidate(c, kFATEvidenceBootAll, secondFat);
    }
    // The sector may itself be the backup, so a second candidate starts the backup offset earlier.
    // Both can stand side by side until FAT copies or folders found later support one of them.
    if (dbr.GetType() == kFsFat32 && s - kFAT32BackupOffset >= 0) {
        if (CFATSearchedPartitionInfo* c = CreateCandidateFromBootSector(dbr, s - kFAT32BackupOffset, true)) {
            made = true;
            PlaceBootCandidate(c, kFATEvidenceFAT32Boot | kFATEvidenceFAT32BackupBoot, true);
        }
    }
    if (dbr.IsExFAT() && s - kExFATBackupOffset >= 0) {
        if (CFATSearchedPartitionInfo* c = CreateCandidateFromBootSector(dbr, s - kExFATBackupOffset, true)) {
            made = true;
            PlaceBootCandidate(c, kFATEvidenceExFATBoot | kFATEvidenceExFATBackupBoot, secondFat);
        }
    }
    return made;
}

// Marks the candidates that expected a FAT at exactly this sector. A FAT start at any other place
// changes no candidate.
void CFATSearchController::FatCopyFound(int64_t s) {
    const CScanSettings* settings = GetScanSettings();
    auto [first, last] = m_expectedFats.equal_range(s);
    for (auto it = first; it != last; ++it) {
        CFATSearchedPartitionInfo* c = it->second;
        const int64_t firstFat = c->startSector + c->reservedSectors;
        if (firstFat == s) {
            c->evidenceFlags |= kFATEvidenceFirstCopy;
            // The found bit is set regardless of the settings; only the "used" bit depends on
            // them.
            if (settings->useFirstFatCopy) c->evidenceFlags |= kFATEvidenceFirstCopyUsed;
        } else if (firstFat + c->sectorsPerFat == s) {
            c->evidenceFlags |= kFATEvidenceSecondCopy;
            if (settings->useSecondFatCopy) c->evidenceFlags |= kFATEvidenceSecondCopyUsed;
        }
    }
    // The scan never comes back to positions it passed.
    m_expectedFats.erase(m_expectedFats.begin(), m_expectedFats.upper_bound(s));
}

// Tries every power-of-two cluster size for a folder whose own cluster number is known. Cluster
// 102 at sector 10000 gives c0 = 9900 for 1 sector per cluster and 9200 for 8. If cluster 202 then
// turns up at sector 10800, size 8 leads to 9200 again and confirms that candidate. True means an
// existing one was confirmed and no new ones were made.
bool CFATSearchController::CandidatesFromDirCluster(int64_t s, uint32_t cluster) {
    std::vector<uint32_t> sizes;
    for (uint32_t spc = 1; spc <= kMaxFatClusterSectors; spc *= 2) {
        // The product is 32-bit on purpose: it is the key folder evidence and boot sectors meet on.
        const uint32_t offset = spc * (cluster - 2);
        const int64_t c0 = s - static_cast<int64_t>(offset);
        if (c0 < 0) continue;
        if (CFATSearchedPartitionInfo* same = FindSameCandidate(c0, spc)) {
            same->evidenceFlags |= kFATEvidenceFolder;
            ++same->matchedFolders;
            return true;
        }
        sizes.push_back(spc);
    }
    for (uint32_t spc : sizes) {
        if (CFATSearchedPartitionInfo* c = CreateCandidateFromFolder(s, cluster, spc)) Insert(c);
    }
    return false;
}

// Builds a candidate from a folder's position and an assumed cluster size, or returns null if no
// FAT12, FAT16 or FAT32 layout fits. The caller owns the result.
CFATSearchedPartitionInfo* CFATSearchController::CreateCandidateFromFolder(int64_t s, uint32_t cluster, uint32_t spc) {
    if (m_device == nullptr || spc == 0) return nullptr;
    const int64_t c0 = s - (static_cast<int64_t>(cluster) - 2) * spc;
    if (c0 < 0) return nullptr;
    const FatGeometryGuess g = GuessFatTypeFromGeometry(c0, spc, m_device->GetTotalSectors());
    if (g.type == kFsExFat || g.type == kFsUnknown) return nullptr;
    // Works backwards from c0 over two FATs and one reserved sector. For FAT16 with c0 = 600 and
    // FATs of 250 this gives 99, and the 32 root sectors taken off below move the start to 67.
    int64_t start = c0 - 2 * static_cast<int64_t>(g.fatSectors) - 1;
    if (start < 0) return nullptr;
    uint32_t rootSectors = 0, rootDirectory = 0;
    if (g.type == kFsFat32) {
        // For FAT32 this field is the root's cluster number; for FAT12 and FAT16 it is the root's
        // length in sectors.
        rootDirectory = 2;
    } else if (start >= 32) {
        rootSectors = 32;
        start -= 32;
        rootDirectory = rootSectors;
    } else {
        // With fewer than 32 sectors left, the root directory gets what there is and the volume
        // starts at sector 0.
        rootSectors = static_cast<uint32_t>(start);
        start = 0;
        rootDirectory = rootSectors;
    }
    CFATSearchedPartitionInfo* c = CreateFATSearchedPartitionInfo();
    c->fileSystemType = g.type;
    c->sectorsPerCluster = spc;
    c->cluster0Sector = c0;
    c->startSector = start;
    // Adds up the same parts that were taken off c0, so startSector + totalSectors lands on the
    // end of the last cluster.
    c->totalSectors = static_cast<uint32_t>(g.clusters * spc + 2 * g.fatSectors + rootSectors + 1);
    c->reservedSectors = 1;
    c->sectorsPerFat = g.fatSectors;
    c->clusterCount = g.clusters;
    c->rootDirectory = rootDirectory;
    c->evidenceFlags = kFATEvidenceFolder;
    // The folder that made the candidate is not counted. CollectPartitions wants a count above 0,
    // so a second folder has to agree before a guess like this survives.
    c->matchedFolders = 0;
    return c;
}

// Recognises an exFAT root directory by its bitmap and up-case entries and derives the layout from
// them. True means the sector belongs to a candidate, new or already listed; false lets
// AnalyzeSectors go on testing it.
bool CFATSearchController::ExFatRootCandidate(int64_t s) {
    if (m_device == nullptr) return false;
    const uint64_t device = m_device->GetTotalSectors();
    if (device == 0 || (m_exFatRootSector != 0 && s == m_exFatRootSector)) return false;
    const uint8_t* w = m_windowAt;
    const uint8_t* bitmap = nullptr;
    const uint8_t* upcase = nullptr;
    for (size_t i = 0; i < kEntriesPerSector; ++i) {
        const uint8_t* e = w + i * kEntryBytes;
        if (bitmap == nullptr && e[0] == kExTypeBitmap) bitmap = e;
        if (upcase == nullptr && e[0] == kExTypeUpcase) upcase = e;
    }
    if (bitmap == nullptr || upcase == nullptr) return false;
    velta::ByteReader b(bitmap, kEntryBytes), u(upcase, kEntryBytes);
    // Bit 0 of the flags marks a second bitmap. The first one is accepted only at cluster 2, the
    // start of the heap.
    if ((b.u8(kExStreamFlags) & 1) != 0 || b.le32(kExStreamFirstCluster) != 2) return false;
    const uint64_t bitmapBytes = b.le64(kExStreamDataLength);
    // An empty bitmap names no clusters, and one past 2^32 clusters no exFAT volume.
    if (bitmapBytes == 0 || bitmapBytes >= (1ull << 29)) return false;
    const uint64_t upcaseCluster = u.le32(kExStreamFirstCluster);
    if (upcaseCluster <= 2 || u.le64(kExStreamDataLength) != kUpcaseTableBytes) return false;
    // The bitmap has one bit per cluster, so this count is a multiple of 8 and may exceed the real
    // one by up to 7.
    const uint64_t clusters = 8 * bitmapBytes;
    // A sector holds 128 four-byte FAT entries, and 8 * bytes / 128 is bytes / 16. A bitmap of
    // 4000 bytes means 32000 clusters and 251 FAT sectors, the extra one covering any remainder.
    const uint64_t fatSectors = bitmapBytes / 16 + 1;
    uint64_t spc = 0;
    if (m_exFatTotalSectors > 0) {
        const uint64_t ratio = static_cast<uint64_t>(m_exFatTotalSectors) / clusters;
        // Picks the largest power of two not above the ratio: 4000000 sectors over 32000 clusters
        // is 125, which gives 64 sectors per cluster.
        for (uint64_t p = 1; p <= kMaxExFatClusterSectors && p <= ratio; p *= 2) spc = p;
    } else {
        for (uint64_t p = 1; p <= kMaxExFatClusterSectors && p <= device / clusters; p *= 2) spc = p;
    }
    // spc stays 0 when there are fewer sectors than clusters.
    if (spc == 0 || device < clusters * spc) return false;
    const uint64_t clusterBytes = spc * kSectorBytes;
    // Rounded up to whole clusters: with 8 sectors (4096 bytes) per cluster the table takes 2,
    // with 64 sectors it takes 1.
    const uint64_t upcaseClusters = clusterBytes > kUpcaseTableBytes ? 1 : (kUpcaseTableBytes + clusterBytes - 1) / clusterBytes;
    // Takes the root to follow the up-case table directly. With the table in cluster 3 and 64
    // sectors per cluster the root is cluster 4, so c0 lies 128 sectors before s.
    const uint64_t root = upcaseCluster + upcaseClusters;
    const int64_t c0 = s - static_cast<int64_t>(spc * (root - 2));
    // Without a FAT offset from an exFAT boot sector no candidate is made. With one, the FAT has
    // to fit between that offset and c0, both measured from sector 0.
    if (m_exFatFatOffset == 0 || c0 < static_cast<int64_t>(m_exFatFatOffset + fatSectors)) return false;
    if (FindSameCandidate(c0, static_cast<uint32_t>(spc)) != nullptr) return true;
    CFATSearchedPartitionInfo* c = CreateFATSearchedPartitionInfo();
    c->fileSystemType = kFsExFat;
    c->sectorsPerCluster = static_cast<uint32_t>(spc);
    c->cluster0Sector = c0;
    c->startSector = 0;
    c->totalSectors = m_exFatTotalSectors > 0 ? m_exFatTotalSectors : static_cast<int64_t>(device);
    c->reservedSectors = m_exFatFatOffset;
    c->sectorsPerFat = static_cast<uint32_t>(fatSectors);
    c->clusterCount = static_cast<uint32_t>(clusters);
    c->rootDirectory = static_cast<uint32_t>(root);
    c->evidenceFlags = kFATEvidenceFolder;
    Insert(c);
    return true;
}

// Ends the search: each candidate is either weighed and handed to out, whose owner must then
// delete it, or deleted here. The working maps are emptied afterwards, while the directory records
// stay for Save and BuildFileTree.
void CFATSearchController::CollectPartitions(CandidateList& out) {
    if (m_candidates.empty()) return;
    for (auto& [key, c] : m_candidates) {
        bool keep;
        if ((c->evidenceFlags & kFATEvidenceBootAll) != 0) {
            if ((c->fileSystemType == kFsFat12 && m_analysedSectors >= kFAT12DeviceLimit) ||
                (c->fileSystemType == kFsFat16 && m_analysedSectors >= kFAT16DeviceLimit))
                keep = false;
            else
                keep = c->matchedFolders > 0 || FatCopyBits(c->evidenceFlags) != 0;
        } else {
            // Without a boot sector, at least one confirming folder is required; a FAT copy alone
            // does not count.
            keep = c->matchedFolders > 0;
        }
        const int64_t weight = keep ? SearcherWeight(*c) : -1;
        if (weight < 0) {
            delete c;
            continue;
        }
        c->searcherScore = weight;
        if (m_hits != nullptr) CountMatchedFiles(m_identified, *m_hits, *c);
        out.push_back(c);
    }
    // Clearing drops pointers only. The objects now belong to out or are already deleted, and the
    // expected FATs have to go too because they point at the same objects.
    m_candidates.clear();
    m_identified.clear();
    m_expectedFats.clear();
}

// Writes two lists, the directory sectors and then the exFAT folders, each as a little-endian
// 32-bit count followed by records of kStoredBytes. Load reads them in the same order, so the two
// must change together.
void CFATSearchController::Save(IRSData* stream) {
    uint8_t bytes[FATDirSectorRecord::kStoredBytes];
    uint8_t count[4];
    velta::ByteWriter(count, 4).le32(0, static_cast<uint32_t>(m_dirSectors.size()));
    stream->Write(count, 4);
    for (const auto& [sector, rec] : m_dirSectors) {
        rec.Encode(bytes);
        stream->Write(bytes, sizeof bytes);
    }
    velta::ByteWriter(count, 4).le32(0, static_cast<uint32_t>(m_exFatDirs.size()));
    stream->Write(count, 4);
    for (const auto& [cluster, rec] : m_exFatDirs) {
        rec.Encode(bytes);
        stream->Write(bytes, sizeof bytes);
    }
}

// Replaces both maps with the stored lists. If the stream ends early, the records read up to then
// are kept.
void CFATSearchController::Load(IRSData* stream) {
    m_dirSectors.clear();
    m_exFatDirs.clear();
    uint8_t bytes[FATDirSectorRecord::kStoredBytes];
    uint8_t count[4];
    // Records are read one by one, so a count from a damaged file sizes nothing; a short stream ends the list.
    if (!stream->Read(count, 4)) return;
    for (uint32_t n = velta::ByteReader(count, 4).le32(0); n > 0; --n) {
        if (!stream->Read(bytes, sizeof bytes)) return;
        const FATDirSectorRecord rec = FATDirSectorRecord::Decode(bytes);
        m_dirSectors.emplace(rec.sector, rec);
    }
    if (!stream->Read(count, 4)) return;
    for (uint32_t n = velta::ByteReader(count, 4).le32(0); n > 0; --n) {
        if (!stream->Read(bytes, sizeof bytes)) return;
        const ExFATDirRecord rec = ExFATDirRecord::Decode(bytes);
        m_exFatDirs.emplace(rec.key, rec);
    }
}

// Builds the tree of a found volume from the directory records gathered by the scan or by Load, so
// those have to be in place first. A null candidate or one of another kind gives null, and that
// check is what makes the cast below valid.
FileTreeHandle<CFileNode> CFATSearchController::BuildFileTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                                              int partitionIndex, IDIRBuildCallback* callback) {
    if (candidate == nullptr || candidate->GetKind() != kSearchedPartitionFAT) return nullptr;
    auto* fat = static_cast<CFATSearchedPartitionInfo*>(candidate);
    if (fat->fileSystemType == kFsExFat)
        return CompleteBuildExFATTree(fat, callback, m_dirSectors, m_hits, device, partitionIndex, &m_exFatDirs);
    return CompleteBuildFATTree(fat, callback, m_dirSectors, m_hits, device, partitionIndex);
}
