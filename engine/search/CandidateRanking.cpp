// Candidate scoring by the logarithm of the evidence, and the greedy choice over free sector ranges.
#include "CandidateRanking.h"

#include <algorithm>
#include <cmath>

namespace {

// Scores candidates on a logarithmic scale against the strongest one, then greedily picks those
// that do not overlap. CollectRankedCandidates sets the order: scoring must come before sorting
// and selection, because both read rankScore. Selection starts with the whole device as one free
// range and cuts each pick out of it, so a candidate that still fits cannot overlap an earlier
// pick.
struct FreeRange {
    int64_t start;
    int64_t count;
};

// Computed wide, so values from a damaged scan state cannot overflow.
bool Contains(const FreeRange& free, const CSearchedPartitionInfo& c) {
    // A negative size would put the end before the start and could pass the test below.
    if (c.totalSectors < 0) return false;
    const __int128 end = static_cast<__int128>(c.startSector) + c.totalSectors;
    return free.start <= c.startSector && end <= static_cast<__int128>(free.start) + free.count;
}

bool Fits(const std::vector<FreeRange>& free, const CSearchedPartitionInfo& c) {
    return std::any_of(free.begin(), free.end(), [&](const FreeRange& r) { return Contains(r, c); });
}

void CarveUsedRange(std::vector<FreeRange>& free, const CSearchedPartitionInfo& c) {
    const auto it = std::find_if(free.begin(), free.end(), [&](const FreeRange& r) { return Contains(r, c); });
    if (it == free.end()) return;
    // A copy, because the erase that follows invalidates the iterator.
    const FreeRange range = *it;
    free.erase(it);
    // Up to two pieces remain: taking 100 sectors at 200 out of 0 to 1,000 leaves 200 sectors at 0
    // and 700 at 300.
    if (c.startSector > range.start) free.push_back({range.start, c.startSector - range.start});
    // Plain 64-bit sums are enough here, since Contains has already shown that the end lies inside
    // the range.
    const int64_t end = c.startSector + c.totalSectors;
    const int64_t rangeEnd = range.start + range.count;
    if (end < rangeEnd) free.push_back({end, rangeEnd - end});
}

}  // namespace

void ScoreCandidatePartitions(CandidateList& candidates) {
    int64_t max = 0;
    for (const CSearchedPartitionInfo* c : candidates) max = std::max(max, c->RankingValue());
    // ln(1) is 0, so a maximum of 1 or less divides by 1 instead. With a maximum of 100, a value
    // of 10 scores 2.303 / 4.605 = 0.5.
    const double denominator = max <= 1 ? 1.0 : std::log(static_cast<double>(max));
    for (CSearchedPartitionInfo* c : candidates) {
        const int64_t value = c->RankingValue();
        // Zero and negative values have no logarithm; kept as they are, they score zero or less,
        // and selection passes over them.
        const double numerator = value <= 1 ? static_cast<double>(value) : std::log(static_cast<double>(value));
        c->rankScore = numerator / denominator;
    }
}

void SelectBestPartitions(CandidateList& candidates, uint64_t deviceSectors) {
    // Works on a copy of the pointers, so the caller's list keeps the rejected candidates too.
    CandidateList work = candidates;
    const int64_t sectors = deviceSectors > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(deviceSectors);
    std::vector<FreeRange> free = {{0, sectors}};
    while (!work.empty()) {
        CSearchedPartitionInfo* best = nullptr;
        double bestScore = 0.0;
        for (CSearchedPartitionInfo* c : work) {
            // The strict comparison gives a tie to the earlier candidate, so the order of the list
            // matters.
            if (c->rankScore > bestScore && Fits(free, *c)) {
                best = c;
                bestScore = c->rankScore;
            }
        }
        if (best == nullptr) break;
        best->chosen = 1;
        work.erase(std::find(work.begin(), work.end(), best));
        CarveUsedRange(free, *best);
        // Free space only shrinks, so a candidate that no longer fits can be dropped for good.
        work.erase(std::remove_if(work.begin(), work.end(), [&](CSearchedPartitionInfo* c) { return !Fits(free, *c); }),
                   work.end());
    }
}

void CollectRankedCandidates(const std::vector<IFileSystemSearchController*>& controllers, uint64_t deviceSectors,
                             CandidateList& out) {
    for (IFileSystemSearchController* c : controllers) {
        // Adds to what out already holds, and those earlier entries are scored and ranked along
        // with the new ones.
        if (c != nullptr) c->CollectPartitions(out);
    }
    ScoreCandidatePartitions(out);
    std::stable_sort(out.begin(), out.end(),
                     [](const CSearchedPartitionInfo* a, const CSearchedPartitionInfo* b) { return a->rankScore > b->rankScore; });
    SelectBestPartitions(out, deviceSectors);
}
