// The tree of an NTFS partition found by a deep scan, rebuilt from the FILE records the scan saw, with the carved
// files of its free clusters as a "Raw Files" branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "NTFSEvidence.h"
#include "NTFSTreeLinking.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"

class CRawFileInfoList;
class CSearchedNTFSPartitionInfo;
class CSearchedPartitionInfo;
class IDIRBuildCallback;
class IStorageDevice;

// Records are read in chunks that start at a recorded record.
inline constexpr uint32_t kFoundChunkSectors = 128;

// A chunk of sectors to reread; length 0 when the walk has nothing more inside the partition.
struct RecordChunk {
    int64_t first = 0;
    uint32_t length = 0;
};

// The chunks that cover every recorded FILE record of [start, start + total], in the order the ranges list them.
std::vector<RecordChunk> PlanRecordChunks(const std::vector<FileRecordRun>& ranges, int64_t start, int64_t total,
                                          uint64_t deviceSectors);

// Sets bits of the clusters a file's runs cover: sparse runs count their bytes and mark nothing; runs are cut to
// the vector, so a file claiming far more than the volume costs no more than its runs.
void MarkRunClusters(std::vector<uint32_t>& bits, uint64_t clusterCount, const std::vector<DataRun>& runs,
                     uint32_t sectorsPerCluster, int64_t fileSize);
// The cluster of a record sector; with one sector per cluster the record's second cluster too.
void MarkSectorCluster(std::vector<uint32_t>& bits, uint64_t clusterCount, int64_t sector, int64_t start,
                       uint32_t sectorsPerCluster);

class CNTFSFoundTreeBuilder {
public:
    CNTFSFoundTreeBuilder();
    ~CNTFSFoundTreeBuilder();
    CNTFSFoundTreeBuilder(const CNTFSFoundTreeBuilder&) = delete;
    CNTFSFoundTreeBuilder& operator=(const CNTFSFoundTreeBuilder&) = delete;

    // Null for a candidate that is not NTFS or has no usable geometry, when nothing was found, and when the build
    // was cancelled (the partial tree is freed).
    FileTreeHandle<CFileNode> Run(const NTFSEvidenceLists& evidence, CSearchedPartitionInfo* info,
                                  CRawFileInfoList* rawHits, IStorageDevice* device, int partitionIndex,
                                  IDIRBuildCallback* callback);

    // Whether a $MFT record found by the scan can place records of the candidate.
    static bool AcceptMftCandidate(const CSearchedNTFSPartitionInfo& info, const MftLocation& location);

private:
    struct Segment {
        int64_t firstCluster;
        int64_t endCluster;
        size_t context;
    };

    void CreateContextsForCandidates(const NTFSEvidenceLists& evidence);
    void BuildSegments();
    NTFSTreeBuildContext* FindContextForSector(int64_t sector);
    void ReadFoundRecords(const std::vector<FileRecordRun>& ranges);
    bool ReadAndScanChunk(const RecordChunk& chunk);
    void ScanFileRecordSectors(int64_t first, uint32_t count);
    bool RecordTouchesUnreadable(uint32_t j, uint32_t count) const;
    FileTreeHandle<CFileNode> BuildRawFilesBranch(CFileNode* root);

    std::vector<std::unique_ptr<NTFSTreeBuildContext>> m_contexts;
    std::vector<std::unique_ptr<NTFSNodeRecord>> m_orphans;
    // The contexts' $MFT runs as disjoint cluster ranges, each naming the first context that holds it.
    std::vector<Segment> m_segments;
    std::vector<uint8_t> m_chunk;
    std::vector<bool> m_unreadable;  // of the chunk in m_chunk, one flag a sector
    IStorageDevice* m_device = nullptr;
    CSearchedNTFSPartitionInfo* m_info = nullptr;
    CRawFileInfoList* m_rawHits = nullptr;
    IDIRBuildCallback* m_callback = nullptr;
    int64_t m_start = -1;
    uint32_t m_spc = 0;
    bool m_onlyInMft = false;
    bool m_useMft = true;
    bool m_stopped = false;
};
