// Where a FAT or exFAT file's data lies: run lists of live and deleted files, the header checks of deleted files,
// and the search for the lost high word of a deleted FAT32 entry's first cluster.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FATBuildContext.h"

class CFATDataRunList;
class CFATFileProperties;

// Null when no list results. Live files mark their clusters in the context's bitmap.
CFATDataRunList* BuildFATDataRunList(FATBuildContext* context, uint32_t firstCluster, int64_t size, bool deleted);
CFATDataRunList* BuildExFATDataRunList(uint32_t firstCluster, FATBuildContext* context, int64_t size,
                                       uint8_t allocationFlags, bool deleted);

// Deleted files: the FAT links still present are followed, the rest taken as contiguous.
void GuessDeletedFATRuns(FATBuildContext* context, CFATDataRunList* list, uint32_t firstCluster, int64_t size);
// false discards the list (a self-link, a chain leaving the partition, a run from cluster 2).
bool WalkDeletedExFATRuns(FATBuildContext* context, CFATDataRunList* list, uint32_t firstCluster, int64_t size,
                          uint8_t allocationFlags);

bool CheckDeletedFATFileHeader(FATBuildContext* context, const char* name, size_t nameLength, uint32_t firstCluster,
                               int unused, CFATFileProperties* properties);
bool FindFileStartCluster(FATBuildContext* context, const char* name, size_t nameLength, uint32_t firstCluster,
                          int unused, CFATFileProperties* properties);
bool FindDirectoryStartCluster(FATBuildContext* context, uint32_t firstCluster, int unused,
                               CFATFileProperties* properties);
// Bytes 32 and 33 are dots and the first entry is a directory of size 0 starting at cluster.
bool IsDotPairSector(uint32_t cluster, const uint8_t* sector);
