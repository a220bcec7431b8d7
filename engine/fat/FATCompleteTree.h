// The tree of a FAT or exFAT volume found by a deep scan: the root when a boot sector was found, every directory
// the scan recorded placed by cluster number, lost folders and fragments under "Lost Folders%d", and the carved
// files outside used clusters as "Raw Files".
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "CFATSearchedPartitionInfo.h"
#include "FATBuildContext.h"
#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class CRawFileInfoList;
class IDIRBuildCallback;
class IStorageDevice;

using FATDirSectorMap = std::map<int64_t, FATDirSectorRecord>;
using ExFATDirMap = std::map<uint32_t, ExFATDirRecord>;

// The block the searcher provides and the job fills; none of the pointers is owned (result is the job's hand-over,
// which StartCompleteFATBuild answers as a handle).
struct CompleteFATBuildRequest {
    IDIRBuildCallback* callback = nullptr;
    CFATSearchedPartitionInfo* candidate = nullptr;
    IStorageDevice* device = nullptr;
    const FATDirSectorMap* records = nullptr;
    CRawFileInfoList* hits = nullptr;
    int partitionIndex = 0;
    const ExFATDirMap* exFatDirs = nullptr;  // exFAT candidates only
    std::atomic<CFileNode*> result{nullptr};
    std::atomic<bool> done{false};
};

// Runs the build as a job of runner (empty: a worker thread joined here); null as well when no thread started.
FileTreeHandle<CFileNode> StartCompleteFATBuild(CompleteFATBuildRequest* request,
                                                const velta::JobRunner& runner = {});

FileTreeHandle<CFileNode> CompleteBuildFATTree(CFATSearchedPartitionInfo* candidate, IDIRBuildCallback* callback,
                                               const FATDirSectorMap& records, CRawFileInfoList* hits,
                                               IStorageDevice* device, int partitionIndex);
FileTreeHandle<CFileNode> CompleteBuildExFATTree(CFATSearchedPartitionInfo* candidate, IDIRBuildCallback* callback,
                                                 const FATDirSectorMap& records, CRawFileInfoList* hits,
                                                 IStorageDevice* device, int partitionIndex,
                                                 const ExFATDirMap* exFatDirs);

FileTreeHandle<CFileNode> CompleteFATWalk(FATBuildContext* context, const FATDirSectorMap& records,
                                          int partitionIndex);
FileTreeHandle<CFileNode> CompleteExFATWalk(FATBuildContext* context, const FATDirSectorMap& records,
                                            const ExFATDirMap* exFatDirs, int partitionIndex);
// Clusters of 256 to 65536 sectors (powers of two); null for any other size.
FileTreeHandle<CFileNode> CompleteExFATWalkLarge(FATBuildContext* context, const FATDirSectorMap& records,
                                                 const ExFATDirMap* exFatDirs, int partitionIndex);

// Fragments: records of further directory sectors that start a cluster no folder read, parsed strictly into
// made-up folders under collector.
bool BuildFATLostFiles(const FATDirSectorMap& records, FATBuildContext* context, CFileNode* collector, int count);
bool BuildExFATLostFiles(const FATDirSectorMap& records, FATBuildContext* context, CFileNode* collector, int count);
bool BuildExFATLostFilesLarge(const FATDirSectorMap& records, FATBuildContext* context, CFileNode* collector,
                              int count);

// Gives a deleted folder entry that kept only the low 16 bits of its cluster the contents of the made-up folder
// of the full cluster.
bool FixTempDirectories(CFileNode* folder);

// Made-up folders; the numbers in their names run on from build to build.
CFileNode* CreateDirNode(uint32_t cluster, uint32_t parentCluster);
CFileNode* CreateExFATDirNode(FATBuildContext* context, uint32_t cluster, uint32_t parentCluster);
// The folder of the exFAT entry set at byte offset in a 4096-byte buffer; "TempDIR%d" when the set fails.
CFileNode* CreateExFATNamedDirNode(FATBuildContext* context, const uint8_t* buffer, uint32_t offset, uint32_t cluster,
                                   uint32_t parentCluster);
CFileNode* CreateLostFoldersNode();
