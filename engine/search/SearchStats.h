// The sixteen counters of a deep scan that every searcher adds to and the progress dialog shows.
#pragma once

#include <cstddef>
#include <cstdint>

// The counters by index: the first eight are shown and logged, the last eight are scratch that nothing shows.
enum class SearchCounter : uint8_t {
    kPartitionTables = 0,  // nothing in the deep scan adds to it
    kFatBootRecords = 1,
    kFatFolders = 2,
    kFatFolderParts = 3,
    kNtfsBootRecords = 4,
    kNtfsFileRecords = 5,
    kFilesIdentified = 6,
    kTotalFilesFound = 7,
};
inline constexpr int kShownSearchCounters = 8;

struct SearchStats {
    int64_t counters[16];
    SearchStats() {
        for (int64_t& c : counters) c = 0;
    }
    int64_t& At(SearchCounter counter) { return counters[static_cast<size_t>(counter)]; }
    int64_t At(SearchCounter counter) const { return counters[static_cast<size_t>(counter)]; }
};
static_assert(sizeof(SearchStats) == 128);
