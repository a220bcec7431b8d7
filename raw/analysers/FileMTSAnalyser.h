// MPEG transport streams with 4-byte packet prefixes (AVCHD): a PAT and a PMT packet first, then the packet walk to
// the first packet that is none, or to the next stream.
#pragma once

#include <span>

#include "raw/IRawFileAnalyser.h"

class FileMTSAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeM2ts, kRawTypeMts};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
    // A sector that starts a recording: the program association packet behind the prefix, the program map next.
    static bool StartsStream(SectorBytes sector);

    // A sync byte and a PID outside the reserved 3 to 15; false when the three header bytes are not all given.
    static bool IsPacketHeader(std::span<const uint8_t> packet);
};
