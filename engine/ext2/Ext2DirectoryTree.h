// The found-file tree of an Ext2 or Ext3 file system: every inode that looks like a file or folder, deleted or
// not, linked through the ".." entries and named by the directory entries that remain.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/FileTime.h"
#include "platform/WorkerJob.h"

class CExt2FileSystem;
class CExt2FileProperties;
class CExt2Inode;
class CRawFileInfoList;
class IDIRBuildCallback;
class IStorageDevice;

// The block the caller provides and the build fills.
struct Ext2TreeBuildRequest {
    std::atomic<bool> cancelled{false};
    std::vector<uint32_t> usedBlocks;                 // bit b of word b / 32: a file's data lies in block b
    std::map<uint32_t, CFileNode*> files;             // inode number to file node, until a folder takes it
    std::multimap<uint32_t, CFileNode*> directories;  // ".." inode number to folder node
    IDIRBuildCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    uint64_t superblockSector = 2;
    bool markUsedBlocks = false;
    // The found-partition build: an opened file system, the scan's RAW hits and the partition's place.
    const CExt2FileSystem* fileSystem = nullptr;
    CRawFileInfoList* hits = nullptr;
    int partitionIndex = 0;
    std::atomic<CFileNode*> result{nullptr};
    std::atomic<bool> done{false};
    // What the build could not read: why the file system did not open, the incompatible features it does not
    // read, and the inodes left out because their data is mapped by extents or held inline.
    std::string openFailure;
    std::string unreadFeatures;
    uint32_t unreadInodes = 0;
};

// The volume build: the file system at sector 2 of device, run as a job of runner (empty: a worker thread joined
// here). Null when the file system does not open, on cancel, or when no thread could be started.
FileTreeHandle<CFileSystemNode> RunExt2TreeBuilder(IStorageDevice* device, IDIRBuildCallback* callback,
                                                   Ext2TreeBuildRequest* request, const velta::JobRunner& runner = {});
// The found-partition build over an opened file system: used blocks marked, the root named "N Ext2…" for
// partition index N - 1, and a "Raw Files" branch of the hits outside the blocks files use.
FileTreeHandle<CFileSystemNode> RunExt2FoundPartitionBuilder(const CExt2FileSystem* fs, IDIRBuildCallback* callback,
                                                             CRawFileInfoList* hits, int partitionIndex,
                                                             Ext2TreeBuildRequest* request,
                                                             const velta::JobRunner& runner = {});

// The found-partition build itself, synchronous, over the request's file system, hits and partition index.
FileTreeHandle<CFileSystemNode> MakeExt2FoundPartitionTree(Ext2TreeBuildRequest* request);
// The build itself, synchronous; null on cancel.
FileTreeHandle<CFileSystemNode> MakeExt2Tree(Ext2TreeBuildRequest* request, const CExt2FileSystem& fs,
                                             IDIRBuildCallback* callback, bool markUsedBlocks);
// "Ext2" or "Ext3", then "(label)" with every character that is not an ASCII letter or digit as "_"; the root
// directory's entries become its child names.
CFileSystemNode* MakeExt2Root(const CExt2FileSystem& fs);
// Seconds since 1970 as the local calendar time written as a FILETIME (no conversion to UTC); 0 for a time of
// 0 or before, and for one the calendar cannot hold.
FILETIME TimeFromExt2(int32_t seconds);
// The names of a folder's entries (not "." and "..") whose inodes look used, by inode number.
void RecordDirectoryNames(const CExt2Inode& directory, CExt2FileProperties* properties);
// The ".." entry's inode number, or 2 (the root) when it cannot be had.
uint32_t ParentOf(const CExt2Inode& directory);
