// The loop the analyser fuzz targets share: a list of analysers over the input as a memory device, Identify on
// every sector and the length walk from the first sector and from every hit, trapping on a length out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "raw/RawAnalyserRegistry.h"

// What a family's analysers may state. Lengths above these are faults the fuzzer stops on.
struct AnalyserFuzzBounds {
    // Largest size Identify may leave in the hit, found or not.
    uint64_t largestIdentified = std::numeric_limits<uint64_t>::max();
    // Identify leaves no size when it refuses a sector.
    bool refusalStatesNoLength = false;
    // Largest size a length walk may state; largestLengthOf, when set, gives it for each analyser's class instead.
    uint64_t largestLength = std::numeric_limits<uint64_t>::max();
    uint64_t (*largestLengthOf)(int typeCode) = nullptr;
};

// One analyser of every registry row of the family, in registry order.
RawAnalyserList AnalysersOfFamily(RawFormatFamily family);

// Runs analysers over the first sectors of data (at most 64) as a device; always 0, as libFuzzer wants.
int RunAnalysersOverInput(const RawAnalyserList& analysers, const uint8_t* data, size_t size,
                          const AnalyserFuzzBounds& bounds);
