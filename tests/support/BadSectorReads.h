// How often a failing device was asked for its bad sectors: every read that touched one counts, failed or not.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "MemoryDevice.h"

namespace velta::test {

inline uint64_t ReadsTouching(const MemoryDevice& device, uint64_t sector) {
    uint64_t n = 0;
    for (const auto& [first, count] : device.reads) {
        if (sector >= first && sector - first < count) ++n;
    }
    return n;
}

// The most reads any of the sectors got.
inline uint64_t MostReadsOf(const MemoryDevice& device, const std::vector<uint64_t>& sectors) {
    uint64_t most = 0;
    for (uint64_t s : sectors) most = std::max(most, ReadsTouching(device, s));
    return most;
}

}  // namespace velta::test
