// What the scan-partition pages make of a candidate list: the grid rows with their numbers, options and sectors,
// the rank threshold, the suggestion mark, and what an option box changes in its candidate.
#pragma once

#include <vector>

#include "engine/search/IFileSystemSearchController.h"
#include "views/partitions/PartitionListItem.h"

inline constexpr int kMaxRowsPerGroup = 30;
inline constexpr int kOptionColumn = 3;

// The mean of the lowest and highest score at most 0.99, or 0.5 when no candidate has such a score.
double RankThreshold(const CandidateList& candidates);
// Clears every mark, then marks the first candidate with the highest score above 0 as the suggestion.
void MarkBestRank(CandidateList& candidates);
// One row a listed candidate, in list order: at most 30 of each group (FAT and exFAT, NTFS, Ext2/3); a candidate
// not listed still takes its number.
std::vector<PartitionListItem> PartitionRowsFor(const CandidateList& candidates);
// The flag an option box of the candidate's row stands for, set or cleared as the box is.
void ApplyOptionChange(CSearchedPartitionInfo* candidate, const OptionClick& click);
