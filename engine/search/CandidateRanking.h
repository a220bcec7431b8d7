// Scores the candidate partitions of a deep scan and picks the best ones that do not overlap.
#pragma once

#include <cstdint>

#include "IFileSystemSearchController.h"

// rankScore = ln(value) / ln(max value), values of 1 or less taken as they are.
void ScoreCandidatePartitions(CandidateList& candidates);
// Sets chosen on the greedy pick: the best-scored candidate that fits in what is still free, again and again.
void SelectBestPartitions(CandidateList& candidates, uint64_t deviceSectors);
// What the caller does after the pass: collect every searcher's candidates, score, sort best first (equal scores
// keep their order), select.
void CollectRankedCandidates(const std::vector<IFileSystemSearchController*>& controllers, uint64_t deviceSectors,
                             CandidateList& out);
