// The deep-scan searcher for Ext2 and Ext3: superblock copies in an 8-sector window, the descriptor table after
// each, one candidate per file system with how many intact copies were seen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CExt2SearchedPartitionInfo.h"
#include "engine/search/IFileSystemSearchController.h"
#include "storage/device/SearchBlockReader.h"

class CEXT2SearchController : public IFileSystemSearchController {
public:
    static constexpr uint32_t kWindowSectors = 8;

    CEXT2SearchController() = default;
    ~CEXT2SearchController() override = default;

    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int sectors) override { m_stepSectors = sectors; }
    bool Prepare() override;
    void EndSearch() override;
    // Always true; a failure of the reader is logged to "Ext2Error.log" and ends the call.
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) override;
    // Grouped by file system and scored; the caller owns them from then on.
    void CollectPartitions(CandidateList& candidates) override;
    void SetRawFileInfoList(CRawFileInfoList* hits) override { m_hits = hits; }
    // The candidates travel in the partition-info section; the searcher itself stores nothing.
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    int GetType() override { return kSearcherExt2; }
    FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                            int partitionIndex, IDIRBuildCallback* callback) override;
    bool SupportsFsType(int fileSystemType) override;

private:
    // window: kWindowSectors sectors from windowSector.
    void CheckSuperBlockWindow(uint64_t windowSector, const uint8_t* window);
    // A valid superblock in the window starts the current candidate; false when there is none.
    bool StartCandidate(uint64_t windowSector, const uint8_t* window);
    // The current candidate's group descriptors, from the window when it holds the next of them.
    void GatherDescriptors(uint64_t windowSector, const uint8_t* window);
    // Moves the copied window on by one sector: sector's bytes, or a read of sector s when there are none.
    void SlideWindow(uint64_t s, const uint8_t* sector);
    void AddFoundPartition(std::unique_ptr<CExt2SearchedPartitionInfo> candidate);

    IStorageDevice* m_device = nullptr;
    CRawFileInfoList* m_hits = nullptr;
    int m_stepSectors = 0;
    std::vector<std::unique_ptr<CExt2SearchedPartitionInfo>> m_candidates;
    uint8_t m_window[kWindowSectors * 512] = {};
    uint32_t m_windowSectors = 0;
    SearchBlockReader m_blockReader;
    std::unique_ptr<CExt2SearchedPartitionInfo> m_current;
};

// Same file system seen twice: equal superblocks (as stored), equal descriptor tables, and equal starts when
// either copy is a backup.
bool IsSamePartition(const CExt2SearchedPartitionInfo& a, const CExt2SearchedPartitionInfo& b);
// The confidence of each candidate from its sightings and where its superblock copy lies.
void ScoreExt2Partitions(CExt2SearchedPartitionInfo& candidate);
