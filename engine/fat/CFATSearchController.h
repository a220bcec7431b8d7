// The deep-scan searcher of FAT12, FAT16, FAT32 and exFAT: boot sectors, FAT copies, directory sectors and exFAT
// roots become candidate partitions, and the directory sectors it saw rebuild a chosen candidate's tree.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "CFATSearchedPartitionInfo.h"
#include "FATCompleteTree.h"
#include "engine/search/IFileSystemSearchController.h"
#include "engine/search/IdentifiedFileRecord.h"
#include "storage/device/SearchBlockReader.h"

class CFATDBR;

class CFATSearchController : public IFileSystemSearchController {
public:
    // Three sectors: entry sets may run past the end of the sector under test.
    static constexpr size_t kWindowBytes = 1536;
    static constexpr uint64_t kWindowSectors = kWindowBytes / 512;

    CFATSearchController() = default;
    ~CFATSearchController() override;
    CFATSearchController(const CFATSearchController&) = delete;
    CFATSearchController& operator=(const CFATSearchController&) = delete;

    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int sectors) override { m_step = sectors; }
    bool Prepare() override;
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) override;
    void CollectPartitions(CandidateList& candidates) override;
    void SetRawFileInfoList(CRawFileInfoList* hits) override { m_hits = hits; }
    void Save(IRSData* stream) override;
    void Load(IRSData* stream) override;
    int GetType() override { return kSearcherFAT; }
    FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                            int partitionIndex, IDIRBuildCallback* callback) override;
    bool SupportsFsType(int fileSystemType) override;

    const FATDirSectorMap& DirectorySectors() const { return m_dirSectors; }
    const ExFATDirMap& ExFATDirectories() const { return m_exFatDirs; }
    // Candidates not yet collected, in cluster0Sector order.
    size_t CandidateCount() const { return m_candidates.size(); }

    // The steps of the per-sector analysis, over the window as the last read left it.
    bool AddBootSectorCandidates(int64_t sector);
    void FatCopyFound(int64_t sector);
    bool CandidatesFromDirCluster(int64_t sector, uint32_t cluster);
    bool ExFatRootCandidate(int64_t sector);
    // Files found in the exFAT entry sets of the window's first sector (0 for none).
    uint32_t ParseExFatEntries(int64_t sector);

    // Reads count sectors (1 to 3) at sector into the window and zeroes the rest; false on a failed read.
    bool FillWindow(uint64_t sector, uint64_t count);
    // The window the steps look at: the block being searched where it lies, or what FillWindow read.
    const uint8_t* Window() const { return m_windowAt; }

    CFATSearchedPartitionInfo* CreateCandidateFromBootSector(const CFATDBR& dbr, int64_t start, bool backup);
    CFATSearchedPartitionInfo* CreateCandidateFromFolder(int64_t sector, uint32_t cluster, uint32_t spc);

private:
    CFATSearchedPartitionInfo* FindSameCandidate(int64_t cluster0Sector, uint32_t spc) const;
    // Inserts a boot-sector candidate unless a stored one with a blocking bit has its geometry; true always (a
    // candidate was made).
    void PlaceBootCandidate(CFATSearchedPartitionInfo* made, uint32_t blockingBits, bool expectSecondFat);
    void Insert(CFATSearchedPartitionInfo* candidate);
    // Removes and deletes a candidate, with the FAT positions it still expected.
    void Discard(CFATSearchedPartitionInfo* candidate);
    void TakeExFatParameters(const CFATDBR& dbr);
    void Record(const FATDirSectorRecord& record) { m_dirSectors.emplace(record.sector, record); }

    int m_step = -1;
    IStorageDevice* m_device = nullptr;
    CRawFileInfoList* m_hits = nullptr;
    std::multimap<int64_t, CFATSearchedPartitionInfo*> m_candidates;  // owned, by cluster0Sector
    int64_t m_analysedSectors = 0;
    std::multimap<int64_t, CFATSearchedPartitionInfo*> m_expectedFats;
    FATDirSectorMap m_dirSectors;
    IdentifiedFileList m_identified;
    uint32_t m_exFatFatOffset = 0;
    int64_t m_exFatRootSector = 0;
    int64_t m_exFatTotalSectors = 0;
    ExFATDirMap m_exFatDirs;
    uint32_t m_lastExFatFileCount = 0;
    std::array<uint8_t, kWindowBytes> m_window{};
    const uint8_t* m_windowAt = m_window.data();
    SearchBlockReader m_blockReader;
};

// The exFAT entry-set start test of one 512-byte sector: a File entry with plausible times, its Stream Extension
// and its File Name entries (deleted sets alike).
bool IsExFatFileSetStart(const uint8_t* sector);

// The FAT type a data area at cluster0Sector with clusters of spc sectors suggests on a device of deviceSectors,
// with its cluster count and FAT length; kFsUnknown when none fits.
struct FatGeometryGuess {
    uint32_t type;
    uint32_t clusters;
    uint32_t fatSectors;
};
FatGeometryGuess GuessFatTypeFromGeometry(int64_t cluster0Sector, uint32_t spc, uint64_t deviceSectors);
