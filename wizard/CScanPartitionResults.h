// What both scan-partition controllers own: the searchers of a scan, its ranked candidates and its RAW hits, with
// their three scan-state sections and the tree builds of the ticked candidates.
#pragma once

#include <cstddef>

#include "engine/search/CIntelligentSearchController.h"

class CRawFileInfoList;
class CScanPartitionDeviceSelectPage;
class IRSData;
class IStorageDevice;

inline constexpr int kMaxTickedPartitions = 4;

enum class TreeBuildOutcome { Built, Empty, Cancelled };

class CScanPartitionResults {
public:
    CScanPartitionResults() = default;
    ~CScanPartitionResults() { Release(); }
    CScanPartitionResults(const CScanPartitionResults&) = delete;
    CScanPartitionResults& operator=(const CScanPartitionResults&) = delete;

    // Deletes every candidate, searcher and hit.
    void Release();
    // Takes the objects of the lists over (the lists are emptied); candidates beyond maxCandidates are deleted.
    void TakeOver(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits, size_t maxCandidates);

    // The searcher, RAW-hit and candidate sections, in that order. Throws what the stream throws.
    void Save(IRSData* file);
    // The same sections read back, the searchers bound to device and to the hits; false (nothing kept) when a
    // section holds what no searcher or candidate can be made of.
    bool Load(IRSData* file, IStorageDevice* device);

    // The trees of the page's ticked rows over device, in row order, joined under a new "Root" (out): one progress
    // window for all, or one for each partition. A cancel frees everything built.
    TreeBuildOutcome BuildTickedTrees(CScanPartitionDeviceSelectPage& page, IStorageDevice* device, bool windowPerTree,
                                      FileTreeHandle<CFileSystemNode>& out);

    SearchControllerList searchers;
    CandidateList candidates;
    CRawFileInfoList* hits = nullptr;
};
