// What every deep-scan searcher offers the intelligent search that drives it, and the container it is added to.
#pragma once

#include <cstdint>
#include <vector>

#include "CSearchedPartitionInfo.h"
#include "SearchStats.h"
#include "engine/model/CFileNode.h"

class CRawFileInfoList;
class IDIRBuildCallback;
class IRSData;
class IStorageDevice;

enum SearcherType : int {
    kSearcherNTFS = 0,
    kSearcherFAT = 1,
    kSearcherRAW = 2,
    kSearcherExt2 = 3,
};

using CandidateList = std::vector<CSearchedPartitionInfo*>;

// Calling order: SetDevice, SetStepSectors(1000), SetThreads, Prepare, AnalyzeSectors per block in sector order
// (each searcher on one thread, which may differ from the caller's), CancelSearch after a cancel, EndSearch,
// CollectPartitions; later, even after Load in another run, BuildFileTree, Save and Load.
class IFileSystemSearchController {
public:
    virtual ~IFileSystemSearchController() = default;
    virtual void SetDevice(IStorageDevice* device) = 0;
    virtual void SetStepSectors(int sectors) = 0;
    virtual bool Prepare() = 0;
    // Before Prepare: how many threads the searcher may use for work of its own (more than one lets it measure or
    // check beside the thread that feeds it blocks).
    virtual void SetThreads(unsigned /*threads*/) {}
    // The scan was cancelled: before EndSearch, what the searcher still had queued may be left undone.
    virtual void CancelSearch() {}
    virtual void EndSearch() {}
    virtual bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) = 0;
    // Appends; the list's owner deletes the candidates from then on.
    virtual void CollectPartitions(CandidateList& candidates) = 0;
    virtual void SetRawFileInfoList(CRawFileInfoList* hits) = 0;
    virtual void Save(IRSData* stream) = 0;
    virtual void Load(IRSData* stream) = 0;
    virtual int GetType() = 0;
    virtual FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo* /*candidate*/, IStorageDevice* /*device*/,
                                                    int /*partitionIndex*/, IDIRBuildCallback* /*callback*/) {
        return nullptr;
    }
    virtual bool SupportsFsType(int /*fileSystemType*/) { return false; }
};

// The file-system types a searcher of the type builds trees for (the RAW searcher none).
bool SearcherSupportsFsType(int searcherType, int fileSystemType);

// The labels of the first eight counters, as the progress dialog shows them.
extern const char* const kSearchStatsLabels[8];

class IContainerofFileSystemSearchController {
public:
    virtual ~IContainerofFileSystemSearchController() = default;
    // Appends; the container does not own the searcher.
    virtual void AddController(IFileSystemSearchController* controller) = 0;
};
