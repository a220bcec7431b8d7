// The deep-scan searcher for NTFS: every structure it meets states where cluster 0 of its volume lies, and the
// statements that agree become scored candidate partitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "CSearchedNTFSPartitionInfo.h"
#include "MftLocation.h"
#include "NTFSEvidence.h"
#include "PositionRunList.h"
#include "engine/search/IFileSystemSearchController.h"
#include "engine/search/IdentifiedFileRecord.h"
#include "storage/device/SearchBlockReader.h"

class CNTFSDBR;
class FileRecordView;
struct RecordIdentity;

// Evidence bits of an NTFS candidate.
enum NtfsEvidenceBit : uint32_t {
    kNtfsBootAtStart = 0x1,
    kNtfsBootAtEnd = 0x2,
    kNtfsMftWhereMirrorSays = 0x4,
    kNtfsMftSequence = 0x8,
    kNtfsMirrorPair = 0x10,
    kNtfsIndexBuffer = 0x20,
    kNtfsFirstRestartPage = 0x40,
    kNtfsSecondRestartPage = 0x80,
};

// Bounds of the stores that grow with what a disk holds; reaching one is logged once.
inline constexpr size_t kNtfsMaxListEntries = 500000;
inline constexpr size_t kNtfsMaxFolderCandidates = 500;
// Every restart page meets every $LogFile record: both stay small so that product does too.
inline constexpr size_t kNtfsMaxRestartPositions = 4096;
inline constexpr size_t kNtfsMaxLogFileRecords = 4096;
inline constexpr size_t kNtfsMaxCandidates = 100000;

// c0 = sector − cluster × spc, none unless 8 ≤ sector − c0 and c0 ≥ 0, and spc a power of two in 1..128.
std::unique_ptr<CSearchedNTFSPartitionInfo> CreateNtfsCandidate(int64_t sector, int64_t cluster, uint32_t spc,
                                                                uint32_t bits, int64_t deviceSectors);
std::unique_ptr<CSearchedNTFSPartitionInfo> CreateNtfsCandidateFromBootSector(const CNTFSDBR& boot, int64_t start,
                                                                              uint32_t bits, int64_t deviceSectors);
void ScoreNtfsCandidate(CSearchedNTFSPartitionInfo& candidate, int64_t deviceSectors);
bool IsUsableSectorsPerCluster(uint64_t spc);

class CNTFSSearchController : public IFileSystemSearchController {
public:
    CNTFSSearchController();
    ~CNTFSSearchController() override;
    CNTFSSearchController(const CNTFSSearchController&) = delete;
    CNTFSSearchController& operator=(const CNTFSSearchController&) = delete;

    void SetDevice(IStorageDevice* device) override;
    void SetStepSectors(int sectors) override { m_step = sectors > 0 ? static_cast<uint32_t>(sectors) : 0; }
    bool Prepare() override;
    void EndSearch() override;
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) override;
    void CollectPartitions(CandidateList& candidates) override;
    void SetRawFileInfoList(CRawFileInfoList* hits) override { m_rawHits = hits; }
    // u64 count of $MFT records, each record; u64 count of FILE-record runs, each run.
    void Save(IRSData* stream) override;
    void Load(IRSData* stream) override;
    int GetType() override { return kSearcherNTFS; }
    FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                            int partitionIndex, IDIRBuildCallback* callback) override;
    bool SupportsFsType(int fileSystemType) override { return fileSystemType == 3; }

    // What the scan kept, for the tree build and for tests.
    const std::vector<std::unique_ptr<MftLocation>>& MftLocations() const { return m_mftLocations; }
    const std::vector<FileRecordRun>& FileRecordRuns() const { return m_fileRecordRuns; }
    NTFSEvidenceLists EvidenceLists() { return {&m_mftLocations, &m_fileRecordRuns}; }
    std::vector<const CSearchedNTFSPartitionInfo*> Candidates() const;
    const IdentifiedFileList& IdentifiedFiles() const { return m_identified; }

    struct Carry;
    struct Stores;

private:
    struct GeometryKey {
        int64_t cluster0Sector;
        uint32_t sectorsPerCluster;
    };
    struct ByGeometry {
        using is_transparent = void;
        static GeometryKey Key(const GeometryKey& k) { return k; }
        static GeometryKey Key(const std::unique_ptr<CSearchedNTFSPartitionInfo>& c) {
            return {c->cluster0Sector, c->sectorsPerCluster};
        }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const GeometryKey x = Key(a);
            const GeometryKey y = Key(b);
            return x.cluster0Sector != y.cluster0Sector ? x.cluster0Sector < y.cluster0Sector
                                                        : x.sectorsPerCluster < y.sectorsPerCluster;
        }
    };
    using CandidateSet = std::multiset<std::unique_ptr<CSearchedNTFSPartitionInfo>, ByGeometry>;

    // Per-sector analysers; avail is how many sectors from p lie inside the block (at most 16).
    void AnalyzeNTFSDBRSector(int64_t s, const uint8_t* p);
    void AnalyzeIndxSector(int64_t s, const uint8_t* p, uint32_t avail);
    // buffer and record are the searcher's own copies: the checks apply their fix-ups in place.
    void AnalyzeIndxBuffer(int64_t s, uint8_t* buffer);
    int AnalyzeNTFSFileRecordSector(int64_t s, const uint8_t* p, uint32_t avail);
    int AnalyzeFileRecord(int64_t s, uint8_t* record);
    void AnalyzeFolderFileRecordHavingIndexAllocation(int64_t s, const FileRecordView& view);
    void AnalyzeGeneralFileRecord(int64_t s, const FileRecordView& view, const RecordIdentity& identity);
    void PairFolderWithIndexBuffer(const NTFSFolderEvidence& folder, int64_t indxSector, int64_t indxVcn);
    void AddFileRecordRun(int64_t s, bool extend);

    // $MFT sequences.
    // systemIndex: GetSystemFileIndex of the view.
    void FeedSequence(int64_t s, const FileRecordView& view, int systemIndex);
    void FlushSequence();
    void ApplyMftInfo(CSearchedNTFSPartitionInfo& candidate) const;
    void MftAloneEvidence(const MftLocation& location);
    void MftPairEvidence(const MftLocation& mft, const NTFSDataEvidence& mirror);

    // $LogFile.
    void AddRestartPage(int64_t s);
    void AddLogFileRecord(int64_t s, const FileRecordView& view);
    void ScanRecordPages(const uint8_t* block, uint64_t first, uint64_t count);
    void LogCandidateAt(int64_t position, const NTFSDataEvidence& record, uint32_t bits);

    // The candidate store.
    bool MergeEvidence(const CSearchedNTFSPartitionInfo& c, uint32_t add, uint32_t clear);
    bool MergeFolderEvidence(const CSearchedNTFSPartitionInfo& c);
    void Insert(std::unique_ptr<CSearchedNTFSPartitionInfo> c);
    void MergeOrInsert(std::unique_ptr<CSearchedNTFSPartitionInfo> c, uint32_t bits);
    bool IsBackupDBR(const CSearchedNTFSPartitionInfo& b);
    void AdjustPartitionSizeAccordingtoDBR(const CSearchedNTFSPartitionInfo& b);
    void MeasureContent(CSearchedNTFSPartitionInfo& c) const;

    bool Bounded(size_t size, size_t bound, const char* what);
    void FreeScanStores();

    uint32_t m_step = 0;
    IStorageDevice* m_device = nullptr;
    int64_t m_deviceSectors = 0;
    CRawFileInfoList* m_rawHits = nullptr;
    SearchBlockReader m_blockReader;
    CandidateSet m_candidates;
    std::vector<std::unique_ptr<MftLocation>> m_mftLocations;
    std::vector<FileRecordRun> m_fileRecordRuns;
    IdentifiedFileList m_identified;
    std::unique_ptr<Stores> m_stores;  // from Prepare to EndSearch
    std::set<const char*> m_boundsLogged;
};
