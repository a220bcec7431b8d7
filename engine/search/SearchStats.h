// The sixteen counters of a deep scan that every searcher adds to and the progress dialog shows.
#pragma once

#include <cstdint>

struct SearchStats {
    int64_t counters[16];
    SearchStats() {
        for (int64_t& c : counters) c = 0;
    }
};
static_assert(sizeof(SearchStats) == 128);
