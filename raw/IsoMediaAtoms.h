// The atom walk that measures ISO base media files (QuickTime, MP4, 3GPP): the sizes of their top-level atoms,
// summed from the hit's first byte on. Each format gives its own rules.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "platform/ByteReader.h"
#include "platform/Result.h"

#include "engine/model/CRawFileInfo.h"

class IStorageDevice;
class SectorWindowReader;

struct IsoAtomRules {
    // The size of the atom whose header the reader starts at; false for a size the format does not allow.
    bool (*atomSize)(velta::ByteReader& header, uint64_t& size);
    // The atom types summed after the first atom (which may be of any type), compared ignoring ASCII case.
    std::span<const std::string_view> topLevelTypes;
    // An atom of another type that the walk still steps over (its size), or false to end the walk there.
    bool (*otherAtomSize)(velta::ByteReader& header, uint64_t& size) = nullptr;
    // The walk ends at the first position past this.
    uint64_t walkLimit = 0;
    // Atoms looked at after the first.
    uint64_t maxFurtherAtoms = std::numeric_limits<uint64_t>::max();
};

// The file never counts more than 8 GiB - 1.
inline constexpr uint64_t kIsoLargestFile = 8589934591ull;

// The position the walk stops at: the file's length. ReadFailure when the first atom cannot be read, BadSignature
// when its size is invalid, Corrupt when the sum lies outside 1 to kIsoLargestFile.
velta::Result<uint64_t> SumIsoAtoms(SectorWindowReader& reader, const IsoAtomRules& rules);

// The analysers' DetermineLength: sets hit.size to the sum over device; false when there is none.
bool MeasureIsoAtoms(CRawFileInfo& hit, IStorageDevice* device, const IsoAtomRules& rules);
