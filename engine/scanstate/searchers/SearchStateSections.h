// The scan-state sections of a deep scan's searchers, its candidate partitions and a disk's found partitions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/FoundPartition.h"
#include "engine/search/IFileSystemSearchController.h"
#include "storage/util/ListHelpers.h"

class IRSData;
class IStorageDevice;

inline constexpr size_t kStoredDiskPartitionSize = 76;
inline constexpr size_t kStoredDiskPartitionLabel = 40;
inline constexpr uint32_t kNoSelectedPartition = 0xFFFFFFFF;

using FoundPartitionList = std::vector<FoundPartitionPtr>;

// Opens the controller section and writes each searcher's type and evidence; false when it cannot be opened.
bool SaveControllerList(const SearchControllerList& list, IRSData* stream);
// Appends a new searcher per stored entry (the list owns them). An unknown type leaves the rest unreadable: the
// whole list is freed and the answer is false. A container exception frees the whole list and passes on.
bool LoadControllerList(SearchControllerList& list, IRSData* stream);

// Opens the candidate section and writes each candidate's kind and record; false when it cannot be opened.
bool SavePartitionInfoList(IRSData* stream, const CandidateList& list);
// Frees the candidates already in the list, then appends one per stored entry (the list owns them). An unknown
// kind frees the whole list and answers false; a container exception frees it and passes on.
bool LoadPartitionInfoList(CandidateList& list, IRSData* stream);

// Opens the disk-list section and writes the records and the position of selected (none when it is not one of
// them); false when the section cannot be opened.
bool SaveDiskPartitionList(IRSData* stream, const FoundPartitionList& list, const FoundPartition* selected);
// Frees the list's records, then reads the stored ones, each with a new partition device over disk; a record whose
// window does not start on the disk is dropped. selected is the loaded record at the stored position, or null.
bool LoadDiskPartitionList(FoundPartitionList& list, FoundPartition*& selected, IStorageDevice* disk, IRSData* stream);
