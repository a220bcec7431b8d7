/*
 * Turns the fuzz input into a small in-memory disk and drives each analyser over it sector by
 * sector, first asking whether a file starts there and then how long it is. The caller picks the
 * analysers and the bounds; a stated size beyond them traps, which the fuzzer reports as a crash.
 * The window lease is taken before the first analyser runs and held until the loops end.
 */
#include "RawAnalyserFuzzing.h"

#include <algorithm>
#include <memory>
#include <string>

#include "raw/SectorWindowReader.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr size_t kMaxSectors = 64;

}  // namespace

RawAnalyserList AnalysersOfFamily(RawFormatFamily family) {
    RawAnalyserList list;
    CreateRawAnalysersOfFamily(family, list);
    return list;
}

int RunAnalysersOverInput(const RawAnalyserList& analysers, const uint8_t* data, size_t size,
                          const AnalyserFuzzBounds& bounds) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kMaxSectors * kSectorSize));
    MemoryDevice device(bytes);
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    const uint64_t sectors = device.GetTotalSectors();
    for (const auto& analyser : analysers) {
        const uint64_t largestLength =
            bounds.largestLengthOf != nullptr ? bounds.largestLengthOf(analyser->typeCode) : bounds.largestLength;
        for (uint64_t s = 0; s < sectors; ++s) {
            CRawFileInfo hit;
            hit.startSector = s;
            const bool found = analyser->Identify(SectorBytes(device.Sector(s), kSectorSize), hit);
            if (bounds.refusalStatesNoLength && !found && hit.size != 0) __builtin_trap();
            if (hit.size > bounds.largestIdentified) __builtin_trap();
            // Sector 0 is walked even when refused, so the length code also meets data that
            // Identify would have kept from it.
            if (found || s == 0) {
                // Clears what Identify left, so the check below judges only the length walk, while
                // the other fields Identify set stay in the hit.
                hit.size = 0;
                analyser->DetermineLength(hit, &device);
                if (hit.size > largestLength) __builtin_trap();
            }
        }
    }
    return 0;
}
