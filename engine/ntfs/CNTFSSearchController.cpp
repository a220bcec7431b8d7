// The deep-scan searcher for NTFS: every structure it meets states where cluster 0 of its volume lies, and the
// statements that agree become scored candidate partitions.
#include "CNTFSSearchController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_set>

#include "CNTFSDBR.h"
#include "CNTFSFoundTreeBuilder.h"
#include "FileRecordView.h"
#include "IndexBuffers.h"
#include "NtfsFixup.h"
#include "NtfsFormat.h"
#include "NtfsReferenceTables.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Gathers evidence from the blocks of a scan and turns statements that agree into candidates,
// looked up by cluster 0 and sectors per cluster. Prepare creates the stores, AnalyzeSectors fills
// them block by block, and EndSearch measures, scores and thins the candidates and frees the
// stores. Two structures that place a volume together can come in either order, so each is matched
// with those already stored and then stored itself. Structures cut by a block's end wait in a
// carry, which is completed only if the next block follows directly. The $MFT locations and
// FILE-record runs outlive the stores, for Save, Load and BuildFileTree.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kLookAheadSectors = 16;
constexpr uint32_t kIndxBytes = 4096;
constexpr uint32_t kIndxSectors = kIndxBytes / kSectorBytes;
constexpr uint32_t kRecordBytes = 1024;
constexpr uint32_t kPageSectors = 8;
constexpr uint32_t kPageBytes = kPageSectors * kSectorBytes;
constexpr int64_t kRootFolder = 5;
constexpr int64_t kSmallestReported = 0x5000;
// In sectors from the $MFT's own record. At two sectors a record this reaches as far as record 8.
constexpr int64_t kMaxSequenceDistance = 16;
constexpr int kMftIndex = 0;
constexpr int kMirrorIndex = 1;
constexpr int kBitmapIndex = 6;
// $LogFile restart page: the update sequence number closing every sector, and the log's UTF-16 name.
constexpr size_t kRstrSequenceOffset = 30;
constexpr size_t kRstrNameOffset = 144;
// INDX buffer header.
constexpr size_t kIndxLsnOffset = 8;
constexpr size_t kIndxVcnOffset = 16;
// Which record of the table holds $LogFile, $AttrDef and $UpCase, as sectors after the table's first.
constexpr int64_t kLogFileRecordOffset = 4;
constexpr int64_t kAttrDefRecordOffset = 8;
// At two sectors a record, the offsets 4, 8 and 20 are records 2, 4 and 10.
constexpr int64_t kUpCaseRecordOffset = 20;
// 256 sectors are 128 KiB, the size of a table with one 16-bit entry for each of the 65536 UTF-16
// code units.
constexpr int64_t kFullUpCaseSectors = 256;
// Compared with a count of sectors: ScanRecordPages adds eight positions for each page, so 10000
// stands for 1250 pages.
constexpr int64_t kFullLogFilePages = 10000;
constexpr int64_t kFullAttrDefSectors = 5;

// Reports a step that took more than 30 ms, for finding what slows a scan down.
class CSectorStepTrace {
public:
    // Only the pointer to the step's name is kept, so it must outlive the object; the callers pass
    // literals. The time is taken over the object's scope.
    CSectorStepTrace(const char* step, int64_t sector)
        : m_start(std::chrono::steady_clock::now()), m_step(step), m_sector(sector) {}
    ~CSectorStepTrace() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
        if (ms.count() > 30) {
            DebugTrace("%s curSector %lld dwElapsedTime %u \n", m_step, static_cast<long long>(m_sector),
                     static_cast<unsigned>(ms.count()));
        }
    }
    CSectorStepTrace(const CSectorStepTrace&) = delete;
    CSectorStepTrace& operator=(const CSectorStepTrace&) = delete;

private:
    std::chrono::steady_clock::time_point m_start;
    const char* m_step;
    int64_t m_sector;
};

// "RSTR", the log's name, and the update sequence number closing every sector.
bool IsRestartPage(const uint8_t* p, size_t length) {
    // The length is tested first, as the checks below read up to the last two bytes of the eighth
    // sector.
    if (length < kPageBytes || std::memcmp(p, "RSTR", 4) != 0) return false;
    if (std::memcmp(p + kRstrNameOffset, "N\0T\0F\0S\0", 8) != 0) return false;
    velta::ByteReader r(p, length);
    const uint16_t sequence = r.le16(kRstrSequenceOffset);
    for (uint32_t i = 0; i < kPageSectors; ++i) {
        // The page is tested as it lies on disk, where the last two bytes of each sector still
        // hold the sequence number. After a fix-up this test would fail.
        if (r.le16(i * kSectorBytes + 510) != sequence) return false;
    }
    return true;
}

// cluster0Sector + cluster × spc, saturated: the content ranges only bound a count.
int64_t ClusterToSector(int64_t c0, int64_t cluster, uint32_t spc) {
    const __int128 v = static_cast<__int128>(c0) + static_cast<__int128>(cluster) * spc;
    return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

}  // namespace

// A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 is 8 and is refused. Zero is
// caught by the lower bound.
bool IsUsableSectorsPerCluster(uint64_t spc) { return spc >= 1 && spc <= 128 && (spc & (spc - 1)) == 0; }

// A structure at a known sector that should lie at a known cluster gives cluster 0 by subtraction:
// sector 6293504 at cluster 786432, with 8 sectors per cluster, puts it at 6293504 - 6291456 =
// 2048. Returns null when the numbers cannot describe a volume.
std::unique_ptr<CSearchedNTFSPartitionInfo> CreateNtfsCandidate(int64_t sector, int64_t cluster, uint32_t spc,
                                                                uint32_t bits, int64_t deviceSectors) {
    if (cluster < 0 || !IsUsableSectorsPerCluster(spc)) return nullptr;
    // A cluster from mapping pairs reaches 2^63: the product is taken wide.
    const __int128 c0 = static_cast<__int128>(sector) - static_cast<__int128>(cluster) * spc;
    // Cluster 0 must lie on the device and at least 8 sectors before the structure, which also
    // refuses any structure said to be at cluster 0 itself.
    if (c0 < 0 || c0 > static_cast<__int128>(sector) - 8) return nullptr;
    auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
    c->fileSystemType = 3;
    c->sectorsPerCluster = spc;
    c->cluster0Sector = static_cast<int64_t>(c0);
    c->matchedFolders = 0;
    // Nothing here tells the volume's size, so it is taken to reach the end of the device, rounded
    // down to whole clusters. Better evidence may shrink it later.
    const int64_t left = deviceSectors - c->cluster0Sector;
    c->clusterCount = left > 0 ? left / spc : 0;
    c->totalSectors = c->clusterCount * spc;
    c->evidenceFlags = bits;
    return c;
}

std::unique_ptr<CSearchedNTFSPartitionInfo> CreateNtfsCandidateFromBootSector(const CNTFSDBR& boot, int64_t start,
                                                                              uint32_t bits, int64_t deviceSectors) {
    const uint32_t spc = boot.GetSectorsPerCluster();
    if (start < 0 || !IsUsableSectorsPerCluster(spc)) return nullptr;
    const uint64_t declared = boot.GetTotalSectors();
    const int64_t left = deviceSectors - start;
    // The smaller of the declared size and what the device has left. A start beyond the device
    // makes left negative, which then becomes the size and is refused below.
    const int64_t size = declared < static_cast<uint64_t>(std::max<int64_t>(left, 0)) ? static_cast<int64_t>(declared) : left;
    if (size < 8) return nullptr;
    auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
    c->fileSystemType = 3;
    c->sectorsPerCluster = spc;
    c->identityTag = NextCandidateIdentityTag();
    c->cluster0Sector = start;
    c->serialNumber = boot.GetSerialNumber();
    c->clusterCount = size / spc;
    // Rounded down to whole clusters, so this can be a little less than the boot sector declares.
    c->totalSectors = c->clusterCount * spc;
    c->evidenceFlags = bits;
    return c;
}

// The score depends only on the candidate's fields, so MeasureContent has to run first. A boot
// sector at the start, an $MFT sequence and a known $MFT sector give 10 + 10 + 300 = 320; a volume
// filling the device gets 200 more.
void ScoreNtfsCandidate(CSearchedNTFSPartitionInfo& c, int64_t deviceSectors) {
    int64_t score = 0;
    for (const uint32_t bit : {kNtfsBootAtStart, kNtfsBootAtEnd, kNtfsMftSequence, kNtfsMirrorPair,
                               kNtfsFirstRestartPage, kNtfsSecondRestartPage}) {
        if (c.evidenceFlags & bit) score += 10;
    }
    if (c.evidenceFlags & kNtfsMftWhereMirrorSays) score += 30;
    if (c.upCaseSectorsFound >= kFullUpCaseSectors) score += 10;
    if (c.logFilePagesFound >= kFullLogFilePages) score += 10;
    if (c.attrDefSectorsFound >= kFullAttrDefSectors) score += 10;
    if (c.mftStartSector != -1) score += 300;
    if (c.totalSectors == deviceSectors) score += 200;
    c.searcherScore = score;
}

// A piece of a structure begun near the end of a block, completed from the next one.
struct CNTFSSearchController::Carry {
    int64_t sector = -1;  // first sector of the piece; -1 when nothing is carried
    uint32_t sectors = 0;
    uint8_t bytes[kPageBytes] = {};

    // The piece must fit the eight sectors of bytes. The callers save only what is shorter than
    // the whole structure.
    void Save(int64_t s, const uint8_t* p, uint32_t n) {
        sector = s;
        sectors = n;
        std::memcpy(bytes, p, static_cast<size_t>(n) * kSectorBytes);
    }
    // The bytes stay as they are, so a caller may drop the carry and still analyse the completed
    // buffer.
    void Drop() { sector = -1; sectors = 0; }
    bool Held() const { return sector >= 0; }
};

// What remains of an index buffer after it was seen: its sector, its place in the folder's index
// and the record number of the folder it belongs to.
struct IndxEvidence {
    int64_t sector;
    int64_t vcn;
    int64_t lsn;
    uint32_t parent;
};

// Both halves of the evidence on one metadata file: the FILE records that say where its content
// lies, and the sectors whose content matched. MeasureContent brings them together at the end.
struct ContentEvidence {
    std::vector<std::unique_ptr<NTFSDataEvidence>> records;
    PositionRunList positions;
    explicit ContentEvidence(const char* what) : positions(what) {}
};

// Lives from Prepare to FreeScanStores. The raw pointers inside refer to objects held by
// unique_ptr in mirrors and m_mftLocations, so they stay valid while those lists grow.
struct CNTFSSearchController::Stores {
    std::multimap<uint32_t, IndxEvidence> indexBuffers;
    std::multimap<int64_t, NTFSFolderEvidence> folders;
    std::vector<std::unique_ptr<NTFSDataEvidence>> mirrors;
    std::vector<std::pair<const MftLocation*, const NTFSDataEvidence*>> pairs;
    std::unordered_set<int64_t> pairMftSectors;  // the pairs' $MFT record sectors, looked up for every new pair
    ContentEvidence attrDef{"$AttrDef sectors"};
    ContentEvidence upCase{"$UpCase sectors"};
    // $LogFile: its records, the restart pages and the sectors of record pages.
    std::vector<std::unique_ptr<NTFSDataEvidence>> logFileRecords;
    std::vector<int64_t> restartPositions;
    PositionRunList recordPages{"$LogFile record pages"};
    // The $MFT sequence being followed.
    const MftLocation* pendingMft = nullptr;
    const NTFSDataEvidence* pendingMirror = nullptr;
    // The sector of the sequence's first record; the distance from it tells which record number is
    // expected at a sector.
    int64_t pendingSector = -1;
    int64_t bitmapClusters = -1;
    Carry indxCarry;
    Carry recordCarry;
    Carry pageCarry;
    // The block is read in place and shared with the other searchers: a record or buffer is checked in a copy.
    uint8_t recordCopy[kRecordBytes] = {};
    uint8_t indxCopy[kIndxBytes] = {};
};

CNTFSSearchController::CNTFSSearchController() = default;
CNTFSSearchController::~CNTFSSearchController() = default;

void CNTFSSearchController::SetDevice(IStorageDevice* device) {
    m_device = device;
    // Without a device the size is 0. The sector count is capped to the signed range, as the
    // candidate arithmetic is signed.
    const uint64_t total = device != nullptr ? device->GetTotalSectors() : 0;
    m_deviceSectors = total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
}

bool CNTFSSearchController::Prepare() {
    if (m_step == 0 || m_device == nullptr) return false;
    m_stores = std::make_unique<Stores>();
    return true;
}

// True means the list is full and the caller must drop its item. The message is logged once for
// each kind, so a damaged disk does not flood the log.
bool CNTFSSearchController::Bounded(size_t size, size_t bound, const char* what) {
    if (size < bound) return false;
    if (m_boundsLogged.insert(what).second) LogInfo("NTFS search: %zu %s kept, later ones dropped\n", bound, what);
    return true;
}

bool CNTFSSearchController::AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) {
    // A block is refused before Prepare has run, when it is empty, or when it is longer than the
    // step.
    if (!m_stores || count == 0 || count > m_step) return false;
    // Zeros behind the block: every test reads a fixed 16 sectors ahead, whatever the block still holds.
    const uint8_t* block = m_blockReader.Read(m_device, firstSector, count, count + kLookAheadSectors);
    if (block == nullptr) return false;
    const bool useBootRecords = GetScanSettings()->useBootRecords != 0;
    int64_t bootRecords = 0;
    int64_t fileRecords = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const int64_t s = static_cast<int64_t>(firstSector + i);
        const uint8_t* p = block + i * kSectorBytes;
        // Counts only sectors the block really holds, not the zeros behind them. The tests below
        // use it to decide whether a structure is cut and has to be carried.
        const uint32_t avail = static_cast<uint32_t>(std::min<uint64_t>(kLookAheadSectors, count - i));
        // A valid boot sector is not tried as a page or index buffer, even when boot records are
        // switched off in the settings.
        if (CNTFSDBR::IsValidSector(p)) {
            if (useBootRecords) {
                AnalyzeNTFSDBRSector(s, p);
                ++bootRecords;
            }
        } else if (avail >= kPageSectors && IsRestartPage(p, avail * kSectorBytes)) {
            const CSectorStepTrace trace("AnalyzeRSTRRecord", s);
            AddRestartPage(s);
        } else {
            AnalyzeIndxSector(s, p, avail);
        }
        // Runs for each sector, whatever the tests above found, because an open $MFT sequence has
        // to see the sectors that hold no record too.
        if (AnalyzeNTFSFileRecordSector(s, p, avail) == 0) ++fileRecords;
        if (MatchAttrDefSector(p) >= 0) m_stores->attrDef.positions.AddPosition(s);
        if (MatchUpCaseSector(p) >= 0) m_stores->upCase.positions.AddPosition(s);
    }
    // A pass of its own, since a record page is taken eight sectors at a time and not sector by
    // sector.
    ScanRecordPages(block, firstSector, count);
    if (stats != nullptr) {
        stats->At(SearchCounter::kNtfsBootRecords) += bootRecords;
        stats->At(SearchCounter::kNtfsFileRecords) += fileRecords;
        stats->At(SearchCounter::kTotalFilesFound) += fileRecords;
    }
    return true;
}

// ---- candidates ----

void CNTFSSearchController::Insert(std::unique_ptr<CSearchedNTFSPartitionInfo> c) {
    // Accepts null, so the result of a create function can be passed on unchecked.
    if (!c || Bounded(m_candidates.size(), kNtfsMaxCandidates, "candidate partitions")) return;
    m_candidates.insert(std::move(c));
}

// Changes the flags of all stored candidates with this geometry; a candidate left without any flag
// is erased. True means one was found, even if it was erased. The geometry itself must not be
// changed in place, as the lookup depends on it.
bool CNTFSSearchController::MergeEvidence(const CSearchedNTFSPartitionInfo& c, uint32_t add, uint32_t clear) {
    auto [it, end] = m_candidates.equal_range(GeometryKey{c.cluster0Sector, c.sectorsPerCluster});
    bool found = false;
    while (it != end) {
        found = true;
        CSearchedNTFSPartitionInfo& stored = **it;
        // Bits are cleared before others are added, so a bit named in both ends up set.
        stored.evidenceFlags = (stored.evidenceFlags & ~clear) | add;
        it = stored.evidenceFlags == 0 ? m_candidates.erase(it) : std::next(it);
    }
    return found;
}

// Adds one matched folder to each candidate of the same geometry and never creates one; on false
// the caller inserts its own.
bool CNTFSSearchController::MergeFolderEvidence(const CSearchedNTFSPartitionInfo& c) {
    auto [it, end] = m_candidates.equal_range(GeometryKey{c.cluster0Sector, c.sectorsPerCluster});
    bool found = false;
    for (; it != end; ++it) {
        found = true;
        (*it)->evidenceFlags |= kNtfsIndexBuffer;
        (*it)->matchedFolders = velta::SaturatingAdd((*it)->matchedFolders, 1);
    }
    return found;
}

void CNTFSSearchController::MergeOrInsert(std::unique_ptr<CSearchedNTFSPartitionInfo> c, uint32_t bits) {
    if (!c) return;
    // The new candidate is only a lookup key when its geometry is already known; it is then freed
    // and its bits go to the stored ones.
    if (!MergeEvidence(*c, bits, 0)) Insert(std::move(c));
}

// Says whether a boot sector ends a volume already known from other evidence: either size and
// serial number agree, or the known candidate has a boot sector at its start. The matching
// candidates get the boot-at-end flag on the way.
bool CNTFSSearchController::IsBackupDBR(const CSearchedNTFSPartitionInfo& b) {
    const CSectorStepTrace trace("IsBackupDBR(__int64 i64CurSector, CNTFSDBR *pDBR)", b.cluster0Sector);
    bool backup = false;
    auto [it, end] = m_candidates.equal_range(GeometryKey{b.cluster0Sector, b.sectorsPerCluster});
    for (; it != end; ++it) {
        CSearchedNTFSPartitionInfo& stored = **it;
        const bool same = stored.totalSectors == b.totalSectors && stored.serialNumber == b.serialNumber;
        if (same || (stored.evidenceFlags & kNtfsBootAtStart)) {
            backup = true;
            stored.evidenceFlags |= kNtfsBootAtEnd;
        }
    }
    return backup;
}

void CNTFSSearchController::AdjustPartitionSizeAccordingtoDBR(const CSearchedNTFSPartitionInfo& b) {
    const CSectorStepTrace trace("AdjustPartitionSizeAccordingtoDBR", b.cluster0Sector);
    auto [it, end] = m_candidates.equal_range(GeometryKey{b.cluster0Sector, b.sectorsPerCluster});
    for (; it != end; ++it) {
        // Only candidates without a size take the boot sector's; sizes already set are left alone.
        if ((*it)->totalSectors == 0) {
            (*it)->totalSectors = b.totalSectors;
            (*it)->clusterCount = b.clusterCount;
        }
    }
}

void CNTFSSearchController::AnalyzeNTFSDBRSector(int64_t s, const uint8_t* p) {
    const CSectorStepTrace trace("AnalyzeNTFSDBRSector", s);
    CNTFSDBR boot;
    if (!boot.Assign(p)) return;
    const uint64_t t = boot.GetTotalSectors();
    // NTFS keeps its backup boot sector right behind the sectors it declares. A copy at sector
    // 206847 that declares 204799 sectors can therefore end a volume starting at 2048. When t is
    // greater than s, there is no room for such a volume.
    if (t <= static_cast<uint64_t>(s)) {
        const int64_t start = s - static_cast<int64_t>(t);
        if (auto b = CreateNtfsCandidateFromBootSector(boot, start, kNtfsBootAtEnd, m_deviceSectors)) {
            if (IsBackupDBR(*b)) {
                // The main copy, once read as a backup, made a hypothesis one volume further down: it goes.
                if (b->cluster0Sector >= static_cast<int64_t>(t)) {
                    // With a volume at 300000 that declares 200000 sectors, the main copy first
                    // suggested a volume at 100000. The backup at 500000 confirms 300000, so the
                    // one at 100000 loses its boot-at-end flag and is erased if nothing else
                    // supports it.
                    b->cluster0Sector -= static_cast<int64_t>(t);
                    MergeEvidence(*b, 0, kNtfsBootAtEnd);
                }
                return;
            }
            // Undecided, so both readings are kept: here the sector ends a volume, and below it
            // starts one.
            AdjustPartitionSizeAccordingtoDBR(*b);
            Insert(std::move(b));
        }
    }
    Insert(CreateNtfsCandidateFromBootSector(boot, s, kNtfsBootAtStart, m_deviceSectors));
}

// ---- index buffers ----

void CNTFSSearchController::PairFolderWithIndexBuffer(const NTFSFolderEvidence& folder, int64_t indxSector,
                                                      int64_t indxVcn) {
    // The folder's runs say in which cluster this part of its index lies, and the scan knows its
    // sector. A buffer at sector 10240 that belongs in cluster 1024, with 8 sectors per cluster,
    // puts cluster 0 at 2048.
    const int64_t cluster = folder.VcnToLcn(indxVcn);
    if (cluster < 0) return;
    auto c = CreateNtfsCandidate(indxSector, cluster, static_cast<uint32_t>(folder.GetSectorsPerClusterEstimate()),
                                 kNtfsIndexBuffer, m_deviceSectors);
    // A pairing that confirms no other statement counts no folder yet: only agreeing ones do.
    if (!c || MergeFolderEvidence(*c)) return;
    Insert(std::move(c));
}

void CNTFSSearchController::AnalyzeIndxBuffer(int64_t s, uint8_t* buffer) {
    if (!ValidateIndxBuffer(buffer, kIndxBytes)) return;
    const int64_t parent = GetIndxFirstParent(buffer, kIndxBytes);
    // The root folder is record 5 on every NTFS volume, so its number says nothing about which
    // volume the buffer belongs to.
    if (parent == kRootFolder || parent < 0) return;
    velta::ByteReader r(buffer, kIndxBytes);
    const IndxEvidence evidence{s, static_cast<int64_t>(r.le64(kIndxVcnOffset)), static_cast<int64_t>(r.le64(kIndxLsnOffset)),
                                static_cast<uint32_t>(parent)};
    auto [it, end] = m_stores->folders.equal_range(evidence.parent);
    for (; it != end; ++it) {
        // Once there are this many candidates, no more pairings are tried, but the buffer is still
        // stored below.
        if (m_candidates.size() > kNtfsMaxFolderCandidates) break;
        PairFolderWithIndexBuffer(it->second, s, evidence.vcn);
    }
    if (Bounded(m_stores->indexBuffers.size(), kNtfsMaxListEntries, "index buffers")) return;
    m_stores->indexBuffers.emplace(evidence.parent, evidence);
}

// Finds a 4096-byte index buffer starting at this sector, or completes one begun in the block
// before. Work on a carried piece does not replace the test of the sector itself, which may start
// a buffer of its own.
void CNTFSSearchController::AnalyzeIndxSector(int64_t s, const uint8_t* p, uint32_t avail) {
    Carry& carry = m_stores->indxCarry;
    if (!carry.Held() && !HasIndxSignature(p, kSectorBytes)) return;  // nearly every sector
    if (carry.Held()) {
        const int64_t next = carry.sector + carry.sectors;
        if (s > carry.sector && s < next) return;  // still inside the saved piece
        // With 3 sectors carried, the next block has to supply 5. A gap between the blocks, or a
        // block too short to complete the buffer, drops the piece.
        if (s == next && carry.sectors + avail >= kIndxSectors) {
            const uint32_t need = kIndxSectors - carry.sectors;
            std::memcpy(carry.bytes + carry.sectors * kSectorBytes, p, static_cast<size_t>(need) * kSectorBytes);
            const int64_t at = carry.sector;
            carry.Drop();
            AnalyzeIndxBuffer(at, carry.bytes);
        } else {
            carry.Drop();
        }
    }
    if (avail < kIndxSectors) {
        // The later sectors of this piece then return early above, until the next block begins.
        if (HasIndxSignature(p, kSectorBytes)) carry.Save(s, p, avail);
        return;
    }
    // The header check reads only; a buffer that passes it is copied for the fix-up.
    if (!CheckIndxBuffer(p, kIndxBytes)) return;
    std::memcpy(m_stores->indxCopy, p, kIndxBytes);
    AnalyzeIndxBuffer(s, m_stores->indxCopy);
}

// ---- FILE records ----

void CNTFSSearchController::AddFileRecordRun(int64_t s, bool extend) {
    // Runs are kept in the order the records are met, and the tree builder walks them in that
    // order. A folder passes false and so starts a run of its own.
    if (extend && !m_fileRecordRuns.empty() && m_fileRecordRuns.back().TryExtend(s)) return;
    if (Bounded(m_fileRecordRuns.size(), kNtfsMaxListEntries, "FILE-record runs")) return;
    m_fileRecordRuns.emplace_back(s);
}

// Returns 0 when a record was recognised, 1 when only its first sector could be saved, and 2 when
// there was none. Unlike an index buffer, a record can be cut in only one place, after its first
// sector.
int CNTFSSearchController::AnalyzeNTFSFileRecordSector(int64_t s, const uint8_t* p, uint32_t avail) {
    Carry& carry = m_stores->recordCarry;
    if (!carry.Held() && velta::ByteReader(p, kSectorBytes).le32(0) != ntfs::kFileSignature) {
        // Nearly every sector: only an open $MFT sequence needs to see it.
        if (m_stores->pendingMft != nullptr) {
            const FileRecordView none(nullptr, 0, false);
            FeedSequence(s, none, -1);
        }
        return 2;
    }
    int carried = 2;
    if (carry.Held()) {
        // Only the directly following sector can complete the record. Whatever comes instead, the
        // carry is dropped, so a piece never waits for more than one call.
        if (s == carry.sector + 1) {
            std::memcpy(carry.bytes + kSectorBytes, p, kSectorBytes);
            carried = AnalyzeFileRecord(carry.sector, carry.bytes);
        }
        carry.Drop();
    }
    int result = 2;
    if (avail * kSectorBytes < kRecordBytes) {
        // The header names a record's full size; the block buffer's slack holds zeros behind its last sector.
        if (CheckFileRecordHeader(p, kRecordBytes)) {
            // The open sequence is not told about this sector yet; AnalyzeFileRecord feeds it once
            // the record is complete.
            carry.Save(s, p, 1);
            return carried == 0 ? 0 : 1;
        }
        const FileRecordView none(nullptr, 0, false);
        FeedSequence(s, none, -1);
    } else {
        std::memcpy(m_stores->recordCopy, p, kRecordBytes);
        result = AnalyzeFileRecord(s, m_stores->recordCopy);
    }
    // A completed record from the block before counts as a find even if this sector holds none.
    return carried == 0 ? 0 : result;
}

int CNTFSSearchController::AnalyzeFileRecord(int64_t s, uint8_t* record) {
    // The view applies the fix-up in place and undoes it when it goes.
    const FileRecordView view(record, kRecordBytes, false);
    // Asked of every record by each test below: found once.
    const RecordIdentity identity = IdentifyRecord(view);
    // Has to come before the validity test, because an invalid record can also end an $MFT
    // sequence.
    FeedSequence(s, view, identity.systemIndex);
    if (!view.IsValid()) return 2;
    // Timed only for records: a clock read on every sector would cost more than the tests themselves.
    const CSectorStepTrace trace("AnalyzeNTFSFileRecordSector begin", s);
    // A record with an index allocation is handled as a folder before its name is looked at; the
    // metadata files are told apart only after that.
    if (HasIndexAllocation(view.Data(), view.Length())) {
        AnalyzeFolderFileRecordHavingIndexAllocation(s, view);
    } else if (identity.IsNamedSystemFile(u"$LogFile")) {
        AddLogFileRecord(s, view);
    } else if (identity.IsNamedSystemFile(u"$AttrDef") || identity.IsNamedSystemFile(u"$UpCase")) {
        ContentEvidence& content =
            identity.IsNamedSystemFile(u"$AttrDef") ? m_stores->attrDef : m_stores->upCase;
        if (!Bounded(content.records.size(), kNtfsMaxListEntries, "metadata content records")) {
            if (auto evidence = NTFSDataEvidence::Create(view, s)) content.records.push_back(std::move(evidence));
        }
    } else {
        AnalyzeGeneralFileRecord(s, view, identity);
    }
    return 0;
}

void CNTFSSearchController::AnalyzeFolderFileRecordHavingIndexAllocation(int64_t s, const FileRecordView& view) {
    const CSectorStepTrace trace("AnalyzeFolderFileRecordHavingIndexAllocation", s);
    // Folders stay tree material even when their index cannot place a volume.
    AddFileRecordRun(s, false);
    NTFSFolderEvidence folder;
    // The record's run was added before this, so a folder that fails here still reaches the tree.
    if (!folder.LoadFromFolderRecord(view, s)) return;
    {
        const CSectorStepTrace pairing("BuildPartitionInfoAccordingtoFolderFileRecordHavingIndexAllocation", s);
        // Both stores are keyed by the lower 32 bits of the record number, the same cut
        // AnalyzeIndxBuffer makes.
        const uint32_t key = static_cast<uint32_t>(folder.GetDirectoryRecordNumber());
        auto [it, end] = m_stores->indexBuffers.equal_range(key);
        for (; it != end; ++it) {
            if (m_candidates.size() > kNtfsMaxFolderCandidates) break;
            PairFolderWithIndexBuffer(folder, it->second.sector, it->second.vcn);
        }
    }
    if (Bounded(m_stores->folders.size(), kNtfsMaxListEntries, "folder records")) return;
    // std::move is only a cast here and the folder is moved inside emplace, so the number is read
    // while the folder is still whole.
    m_stores->folders.emplace(static_cast<uint32_t>(folder.GetDirectoryRecordNumber()), std::move(folder));
}

void CNTFSSearchController::AnalyzeGeneralFileRecord(int64_t s, const FileRecordView& view,
                                                     const RecordIdentity& identity) {
    // An extension record only continues another record, so it gives neither a run nor an
    // identified file.
    if (IsExtensionRecord(view.Data(), view.Length())) return;
    const int index = identity.systemIndex;
    // When the $MFT or mirror list is full, such records are dropped altogether, before a run is
    // added for them.
    if (index == kMftIndex && m_mftLocations.size() >= kNtfsMaxListEntries) return;
    if (index == kMirrorIndex && m_stores->mirrors.size() >= kNtfsMaxListEntries) return;
    AddFileRecordRun(s, true);
    // A record without a name still counts in the runs, but there is nothing to recognise the file
    // by.
    if (!identity.hasName) return;
    const std::u16string& text = identity.name;
    if (text.empty() || text.size() > 255) return;
    NTFSRunList runs;
    if (!CollectDataRuns(view.Data(), view.Length(), runs, true, nullptr) || runs.IsEmpty()) return;
    const int64_t cluster = runs.VcnToLcn(0);
    if (cluster < 0) return;
    if (Bounded(m_identified.size(), kNtfsMaxListEntries, "identified files")) return;
    IdentifiedFileRecord record;
    // The length limit above keeps the cast to 8 bits from cutting the name's length. The stored
    // cluster and sector are compared with the carved files in EndSearch.
    if (IdentifyFileByWideName(record, text.data(), static_cast<uint8_t>(text.size()), cluster, s)) {
        m_identified.push_back(record);
    }
}

// ---- $MFT sequences ----

void CNTFSSearchController::FeedSequence(int64_t s, const FileRecordView& view, int systemIndex) {
    // Follows the first records of an $MFT or its mirror. With record 0 at sector 6000, record 1
    // is expected at 6002 and record 6 at 6012; sector 6003 is the second half of a record and is
    // ignored. A record out of place, an invalid even sector or a distance above 16 ends the
    // sequence, which is then weighed.
    Stores& st = *m_stores;
    const int64_t distance = st.pendingMft != nullptr ? s - st.pendingSector : -1;
    if (!view.IsValid() && st.pendingMft != nullptr && distance > 0 && distance <= kMaxSequenceDistance &&
        distance % 2 == 1) {
        return;  // the second half of a record
    }
    const int index = view.IsValid() ? systemIndex : -1;
    if (!view.IsValid() || st.pendingMft == nullptr || distance > kMaxSequenceDistance || index == -1 ||
        index != distance / 2) {
        // An $MFT record found while a sequence is open also passes here, so the old sequence is
        // weighed before the new one overwrites its fields.
        FlushSequence();
    }
    if (!view.IsValid()) return;
    if (index == kMftIndex) {
        st.pendingSector = s;
        std::unique_ptr<MftLocation> location;
        if (!Bounded(m_mftLocations.size(), kNtfsMaxListEntries, "$MFT records")) location = MftLocation::Create(view, s);
        if (!location) {
            // No location was stored, so this only resets the fields set just above and weighs
            // nothing.
            FlushSequence();
            return;
        }
        // The pointer is taken before the move; the object itself does not move when ownership
        // passes to the list.
        st.pendingMft = location.get();
        m_mftLocations.push_back(std::move(location));
    } else if (index == kMirrorIndex && st.pendingMft != nullptr) {
        std::unique_ptr<NTFSDataEvidence> mirror;
        if (!Bounded(st.mirrors.size(), kNtfsMaxListEntries, "$MFTMirr records")) mirror = NTFSDataEvidence::Create(view, s);
        if (!mirror) {
            FlushSequence();
            return;
        }
        st.pendingMirror = mirror.get();
        st.mirrors.push_back(std::move(mirror));
    } else if (index == kBitmapIndex && st.pendingMft != nullptr && GetScanSettings()->ntfsFilesForVolumeSize != 0) {
        NTFSDataSizeEvidence size;
        // The volume bitmap has one bit for each cluster, so its size in bytes times 8 is the
        // cluster count: 32000 bytes stand for 256000 clusters.
        if (size.LoadFromRecord(view, s)) st.bitmapClusters = velta::SaturatingMul(size.GetDataSize(), 8);
    }
}

void CNTFSSearchController::FlushSequence() {
    Stores& st = *m_stores;
    if (st.pendingMft != nullptr) {
        if (st.pendingMirror == nullptr) {
            MftAloneEvidence(*st.pendingMft);
        } else {
            // The pair is weighed before its own sector is entered below; otherwise it could
            // confirm itself as a table seen earlier.
            MftPairEvidence(*st.pendingMft, *st.pendingMirror);
            if (!Bounded(st.pairs.size(), kNtfsMaxListEntries, "$MFT record pairs")) {
                st.pairs.emplace_back(st.pendingMft, st.pendingMirror);
                st.pairMftSectors.insert(st.pendingMft->GetRecordSector());
            }
        }
    }
    st.pendingMft = nullptr;
    st.pendingMirror = nullptr;
    st.pendingSector = -1;
    st.bitmapClusters = -1;
}

// Copies what the open sequence knows into a candidate, so it has to be called before
// FlushSequence resets the fields.
void CNTFSSearchController::ApplyMftInfo(CSearchedNTFSPartitionInfo& c) const {
    const Stores& st = *m_stores;
    if (c.mftStartSector == -1) c.mftStartSector = st.pendingSector;
    // The bitmap can only shrink the volume, and not when a boot sector at its start has already
    // given the size.
    if (!(c.evidenceFlags & kNtfsBootAtStart) && st.bitmapClusters > 0) {
        c.clusterCount = std::min(c.clusterCount, st.bitmapClusters);
        c.totalSectors = velta::SaturatingMul(c.clusterCount, c.sectorsPerCluster);
    }
    c.bitmapVolumeSectors = velta::SaturatingMul(c.sectorsPerCluster, st.bitmapClusters);
}

void CNTFSSearchController::MftAloneEvidence(const MftLocation& location) {
    auto c = CreateNtfsCandidate(location.GetRecordSector(), location.GetClusterOfVcn0(),
                                 location.GetSectorsPerClusterEstimate(), kNtfsMftSequence, m_deviceSectors);
    if (!c) return;
    ApplyMftInfo(*c);
    if (MergeEvidence(*c, kNtfsMftSequence, 0)) {
        // Repeats the lookup because MergeEvidence only reports that something matched. Each
        // stored candidate takes the sequence's data itself, since c is discarded.
        auto [it, end] = m_candidates.equal_range(GeometryKey{c->cluster0Sector, c->sectorsPerCluster});
        for (; it != end; ++it) ApplyMftInfo(**it);
        return;
    }
    Insert(std::move(c));
}

void CNTFSSearchController::MftPairEvidence(const MftLocation& mft, const NTFSDataEvidence& mirror) {
    const int64_t mirrorCluster = mirror.GetRuns().VcnToLcn(0);
    const uint32_t spc = mft.GetSectorsPerClusterEstimate();
    // Supposes that the sequence is the mirror copy, so its record lies at the mirror's cluster.
    // Take a volume at 2048 with 8 sectors per cluster, the $MFT at cluster 4 and the mirror at
    // cluster 1000: a sequence at sector 10048 gives 10048 - 8000 = 2048.
    auto c = mirrorCluster >= 0 && spc != 0
                 ? CreateNtfsCandidate(mft.GetRecordSector(), mirrorCluster, spc, kNtfsMirrorPair, m_deviceSectors)
                 : nullptr;
    if (!c) {
        MftAloneEvidence(mft);
        return;
    }
    // Where the $MFT should then be: in the same example 2048 + 32 = 2080. If a pair was already
    // seen there, the two copies confirm each other.
    const int64_t predicted = ClusterToSector(c->cluster0Sector, mft.GetClusterOfVcn0(), spc);
    const bool tableSeen = m_stores->pairMftSectors.count(predicted) != 0;
    const GeometryKey key{c->cluster0Sector, c->sectorsPerCluster};
    if (tableSeen) {
        auto [it, end] = m_candidates.equal_range(key);
        // The stronger flag replaces the plain sequence flag, so the same $MFT is not scored
        // twice.
        for (; it != end; ++it) (*it)->evidenceFlags = ((*it)->evidenceFlags & ~kNtfsMftSequence) | kNtfsMftWhereMirrorSays;
        return;
    }
    if (MergeEvidence(*c, kNtfsMirrorPair, 0)) {
        auto [it, end] = m_candidates.equal_range(key);
        for (; it != end; ++it) ApplyMftInfo(**it);
        return;
    }
    // Nothing known fits the mirror reading, so the sequence is weighed as the $MFT itself.
    MftAloneEvidence(mft);
}

// ---- $LogFile ----

void CNTFSSearchController::LogCandidateAt(int64_t position, const NTFSDataEvidence& record, uint32_t bits) {
    // The position is taken as the first cluster of $LogFile. A record without a usable first
    // cluster gives no candidate, and MergeOrInsert ignores that.
    MergeOrInsert(CreateNtfsCandidate(position, record.GetRuns().VcnToLcn(0), record.GetSectorsPerClusterEstimate(),
                                      bits, m_deviceSectors),
                  bits);
}

void CNTFSSearchController::AddRestartPage(int64_t s) {
    Stores& st = *m_stores;
    if (Bounded(st.restartPositions.size(), kNtfsMaxRestartPositions, "$LogFile restart pages")) return;
    // The log begins with two restart pages, one directly behind the other, so a page that starts
    // where the last one ended is taken as the second.
    const bool second = !st.restartPositions.empty() && st.restartPositions.back() + kPageSectors == s;
    for (const auto& record : st.logFileRecords) {
        const int64_t cluster = record->GetRuns().VcnToLcn(0);
        const uint32_t spc = record->GetSectorsPerClusterEstimate();
        if (cluster < 0 || spc == 0) continue;
        if (second) {
            // These two candidates carry no flags and are not stored; they only name the geometry
            // to change. With pages at 5000 and 5008, the volume placed by 5000 gains its second
            // page, and one placed by taking 5008 as the first loses that flag.
            if (auto first = CreateNtfsCandidate(s - kPageSectors, cluster, spc, 0, m_deviceSectors)) {
                MergeEvidence(*first, kNtfsSecondRestartPage, 0);
            }
            if (auto here = CreateNtfsCandidate(s, cluster, spc, 0, m_deviceSectors)) {
                MergeEvidence(*here, 0, kNtfsFirstRestartPage);
            }
        } else {
            LogCandidateAt(s, *record, kNtfsFirstRestartPage);
            // A lone page may also be the second one, its partner being lost, so the log could
            // start 8 sectors earlier. Both readings are entered.
            if (s > kPageSectors) LogCandidateAt(s - kPageSectors, *record, kNtfsSecondRestartPage);
        }
    }
    st.restartPositions.push_back(s);
}

// The counterpart of AddRestartPage for a record met after the pages: the stored positions are
// gone through again with the same two readings.
void CNTFSSearchController::AddLogFileRecord(int64_t s, const FileRecordView& view) {
    Stores& st = *m_stores;
    if (Bounded(st.logFileRecords.size(), kNtfsMaxLogFileRecords, "$LogFile records")) return;
    auto record = NTFSDataEvidence::Create(view, s);
    if (!record) return;
    if (record->GetSectorsPerClusterEstimate() != 0) {
        const std::vector<int64_t>& r = st.restartPositions;
        for (size_t i = 0; i < r.size(); ++i) {
            if (i + 1 < r.size() && r[i + 1] == r[i] + kPageSectors) {
                LogCandidateAt(r[i], *record, kNtfsFirstRestartPage | kNtfsSecondRestartPage);
                // Skips the second page of the pair, which would otherwise be read again as a
                // first page.
                ++i;
            } else {
                LogCandidateAt(r[i], *record, kNtfsFirstRestartPage);
                if (r[i] > kPageSectors) LogCandidateAt(r[i] - kPageSectors, *record, kNtfsSecondRestartPage);
            }
        }
    }
    // Stored even without a cluster size estimate: AddRestartPage passes over such a record, but
    // MeasureContent needs only its runs and its sector.
    st.logFileRecords.push_back(std::move(record));
}

void CNTFSSearchController::ScanRecordPages(const uint8_t* block, uint64_t first, uint64_t count) {
    Stores& st = *m_stores;
    Carry& carry = st.pageCarry;
    uint64_t i = 0;
    if (carry.Held()) {
        if (static_cast<uint64_t>(carry.sector) + carry.sectors == first && carry.sectors + count >= kPageSectors) {
            const uint32_t need = kPageSectors - carry.sectors;
            std::memcpy(carry.bytes + carry.sectors * kSectorBytes, block, static_cast<size_t>(need) * kSectorBytes);
            if (CheckRcrdPage(carry.bytes, kPageBytes)) {
                for (uint32_t k = 0; k < kPageSectors; ++k) st.recordPages.AddPosition(carry.sector + k);
            }
            // Skips the sectors that completed the carried page. When the blocks do not join, i
            // stays 0 and this block is searched from its start.
            i = need;
        }
        carry.Drop();
    }
    while (i < count) {
        const uint8_t* p = block + i * kSectorBytes;
        if (!HasRcrdSignature(p, kSectorBytes)) {
            ++i;
            continue;
        }
        const int64_t s = static_cast<int64_t>(first + i);
        if (count - i < kPageSectors) {
            // Between 1 and 7 sectors remain here, so the piece fits the carry and the next block
            // has to bring the rest.
            carry.Save(s, p, static_cast<uint32_t>(count - i));
            break;
        }
        if (CheckRcrdPage(p, kPageBytes)) {
            for (uint32_t k = 0; k < kPageSectors; ++k) st.recordPages.AddPosition(s + k);
        }
        // The whole page is skipped even when its check fails, as long as it had the signature.
        i += kPageSectors;
    }
}

// ---- the end of the pass ----

void CNTFSSearchController::MeasureContent(CSearchedNTFSPartitionInfo& c) const {
    // The references point into the stores and into the candidate, so writing to found or
    // recordSector through a Kind changes c directly.
    struct Kind {
        const std::vector<std::unique_ptr<NTFSDataEvidence>>& records;
        const PositionRunList& positions;
        int64_t recordOffset;
        int64_t& recordSector;
        int64_t& found;
    };
    const Stores& st = *m_stores;
    const Kind kinds[] = {
        {st.logFileRecords, st.recordPages, kLogFileRecordOffset, c.logFileRecordSector, c.logFilePagesFound},
        {st.attrDef.records, st.attrDef.positions, kAttrDefRecordOffset, c.attrDefRecordSector, c.attrDefSectorsFound},
        {st.upCase.records, st.upCase.positions, kUpCaseRecordOffset, c.upCaseRecordSector, c.upCaseSectorsFound},
    };
    const int64_t end = c.EndSector();
    for (const Kind& kind : kinds) {
        const NTFSDataEvidence* chosen = nullptr;
        auto bySector = [](const std::unique_ptr<NTFSDataEvidence>& e, int64_t s) { return e->GetRecordSector() < s; };
        if (c.mftStartSector != -1) {
            // The preferred record is the one at its proper place in the table: with the $MFT at
            // 6293504, the $LogFile record is looked for at 6293508. Both searches need the lists
            // sorted by sector, which EndSearch does first.
            const int64_t want = c.mftStartSector + kind.recordOffset;
            auto it = std::lower_bound(kind.records.begin(), kind.records.end(), want, bySector);
            if (it != kind.records.end() && (*it)->GetRecordSector() == want) chosen = it->get();
        }
        if (chosen == nullptr) {
            // Otherwise the first record inside the candidate's range is taken, which may belong
            // to another volume lying there.
            auto it = std::lower_bound(kind.records.begin(), kind.records.end(), c.cluster0Sector, bySector);
            if (it != kind.records.end() && (*it)->GetRecordSector() < end) chosen = it->get();
        }
        kind.found = 0;
        if (chosen == nullptr) continue;
        kind.recordSector = chosen->GetRecordSector();
        for (const NTFSRun& run : chosen->GetRuns().Runs()) {
            if (run.lcn < 0 || run.length <= 0) continue;
            const int64_t from = ClusterToSector(c.cluster0Sector, run.lcn, c.sectorsPerCluster);
            const int64_t to = ClusterToSector(c.cluster0Sector, velta::SaturatingAdd(run.lcn, run.length),
                                               c.sectorsPerCluster);
            // Counts the matching sectors inside the record's runs. The higher the count, the
            // better the geometry fits, as a wrong cluster 0 shifts the ranges away from the
            // content.
            kind.found = velta::SaturatingAdd(kind.found, kind.positions.CountPositions(from, to));
        }
    }
}

// Measures, scores and thins the candidates in one pass, then thins once more if many remain. A
// second call returns at once, since the stores are gone.
void CNTFSSearchController::EndSearch() {
    const CSectorStepTrace trace("EndSearch", 0);
    if (!m_stores) return;
    // A $MFT sequence still open here never saw its end: it is dropped, not weighed.
    auto bySector = [](const std::unique_ptr<NTFSDataEvidence>& a, const std::unique_ptr<NTFSDataEvidence>& b) {
        return a->GetRecordSector() < b->GetRecordSector();
    };
    for (auto* list : {&m_stores->logFileRecords, &m_stores->attrDef.records, &m_stores->upCase.records}) {
        std::stable_sort(list->begin(), list->end(), bySector);
    }
    const CScanSettings* settings = GetScanSettings();
    const size_t n = m_candidates.size();
    size_t i = 0;
    for (auto it = m_candidates.begin(); it != m_candidates.end(); ++i) {
        CSearchedNTFSPartitionInfo& c = **it;
        MeasureContent(c);
        if (c.mftStartSector != -1) {
            // The settings are copied only where the $MFT's place is known; the tree builder reads
            // them from the candidate.
            c.useMftFile = settings->useMftFile;
            c.mftFilesOnly = settings->mftFilesOnly;
        }
        ScoreNtfsCandidate(c, m_deviceSectors);
        // n is the count before any erasing and i counts visited candidates, so erasing does not
        // shift the limits. With more than 1000 candidates, the first 1000 are spared the score
        // test, but very small volumes go wherever they stand.
        if ((n > 1000 && i >= 1000 && c.searcherScore <= 10) || c.totalSectors < kSmallestReported) {
            it = m_candidates.erase(it);
            continue;
        }
        c.startSector = c.cluster0Sector;
        if (m_rawHits != nullptr) CountMatchedFiles(m_identified, *m_rawHits, c);
        ++it;
    }
    if (m_candidates.size() >= 50) {
        i = 0;
        for (auto it = m_candidates.begin(); it != m_candidates.end(); ++i) {
            const CSearchedNTFSPartitionInfo& c = **it;
            // A pairing of one folder and one index buffer that nothing else ever confirmed,
            // neither another folder nor a carved file.
            const bool foldersOnly =
                c.evidenceFlags == kNtfsIndexBuffer && c.matchedFolders <= 0 && c.matchedFiles <= 0;
            // From the 102nd visited candidate on, those without an $MFT go as well.
            if (foldersOnly || (i > 100 && c.mftStartSector == -1)) {
                it = m_candidates.erase(it);
            } else {
                ++it;
            }
        }
    }
    FreeScanStores();
}

// The $MFT locations and FILE-record runs are left in place, because Save and BuildFileTree still
// need them.
void CNTFSSearchController::FreeScanStores() {
    m_stores.reset();
    m_blockReader.Release();
    m_identified.clear();
    m_identified.shrink_to_fit();
}

void CNTFSSearchController::CollectPartitions(CandidateList& candidates) {
    while (!m_candidates.empty()) {
        // Set elements are const, so extracting the node is what allows the pointer to be taken
        // out. The caller owns the released candidates, and the set ends up empty.
        auto node = m_candidates.extract(m_candidates.begin());
        candidates.push_back(node.value().release());
    }
}

// The pointers are borrowed: the candidates still belong to the set.
std::vector<const CSearchedNTFSPartitionInfo*> CNTFSSearchController::Candidates() const {
    std::vector<const CSearchedNTFSPartitionInfo*> out;
    for (const auto& c : m_candidates) out.push_back(c.get());
    return out;
}

// ---- saved evidence and the tree ----

void CNTFSSearchController::Save(IRSData* stream) {
    // Two lists, each led by its count as 8 little-endian bytes, locations first. Load reads them
    // in the same order, so both have to be changed together.
    uint8_t count[8];
    velta::ByteWriter(count, 8).le64(0, m_mftLocations.size());
    stream->Write(count, 8);
    for (const auto& location : m_mftLocations) location->Save(stream);
    velta::ByteWriter(count, 8).le64(0, m_fileRecordRuns.size());
    stream->Write(count, 8);
    for (const FileRecordRun& run : m_fileRecordRuns) run.Save(stream);
}

// Replaces what was held before. Data that ends early is no error: whatever arrived until then is
// kept.
void CNTFSSearchController::Load(IRSData* stream) {
    m_mftLocations.clear();
    m_fileRecordRuns.clear();
    uint8_t count[8];
    if (!stream->Read(count, 8)) return;
    // Counts come from the file: each record must arrive before the next is asked for.
    const uint64_t locations = velta::ByteReader(count, 8).le64(0);
    for (uint64_t i = 0; i < locations; ++i) {
        // Stops as soon as too little is left for another location, so an absurd count costs no
        // more than the data present.
        if (stream->GetReadableBound() < MftLocation::kSavedHeadBytes + 8) return;
        auto location = std::make_unique<MftLocation>();
        if (location->Load(stream)) {
            // Locations beyond the limit are still read but not kept, so the stream ends up at the
            // run count that follows.
            if (m_mftLocations.size() < kNtfsMaxListEntries) m_mftLocations.push_back(std::move(location));
        } else if (stream->GetReadableBound() == 0) {
            return;
        }
    }
    if (!stream->Read(count, 8)) return;
    const uint64_t runs = velta::ByteReader(count, 8).le64(0);
    for (uint64_t i = 0; i < runs; ++i) {
        FileRecordRun run;
        if (!run.Load(stream)) return;
        // Only runs with a valid start and at least one record are kept; the others are read past.
        if (run.firstSector >= 0 && run.recordCount > 0 && m_fileRecordRuns.size() < kNtfsMaxListEntries) {
            m_fileRecordRuns.push_back(run);
        }
    }
}

FileTreeHandle<CFileNode> CNTFSSearchController::BuildFileTree(CSearchedPartitionInfo* candidate,
                                                               IStorageDevice* device, int partitionIndex,
                                                               IDIRBuildCallback* callback) {
    // A new builder for each call, because its stop flag is not reset between runs.
    CNTFSFoundTreeBuilder builder;
    return builder.Run(EvidenceLists(), candidate, m_rawHits, device, partitionIndex, callback);
}
