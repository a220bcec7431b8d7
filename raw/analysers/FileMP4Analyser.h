// MP4 streams: recognised by an ISO brand, measured by adding up their top-level atoms.
#pragma once

#include "platform/ByteReader.h"
#include "raw/IRawFileAnalyser.h"

class FileMP4Analyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeMp4};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};

// The size of the atom at header: false when its first 32-bit value is 0 or FFFFFFFF.
bool GetMp4AtomSize(velta::ByteReader& header, uint64_t& size);
bool WalkMp4Atoms(CRawFileInfo& hit, IStorageDevice* device);
