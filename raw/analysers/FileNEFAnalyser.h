// Nikon raw files: a TIFF whose first directory lies at 8, whose Make is NIKON, measured to its raw strip's end.
#pragma once

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

class FileNEFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeNef};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);

    // The end of the raw strip named by the second SubIFD; 0 when the file is not a Nikon raw file or is damaged.
    static uint64_t WalkIfds(SectorWindowReader& reader, bool bigEndian);
};
