// Canon raw files (CR2): a TIFF whose first directory lies at 16, whose Make is Canon, measured to its raw strip's end.
#pragma once

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

class FileCR2Analyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeCr2};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);

    // The end of the strip of the raw directory the header names at 12; 0 when it is not a Canon file or is damaged.
    static uint64_t WalkIfds(SectorWindowReader& reader, bool bigEndian);
};
