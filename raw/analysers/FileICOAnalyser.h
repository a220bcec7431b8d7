// Icons and cursors: the length is the directory and the images it lists, all stated in the first sector.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileICOAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeCur, kRawTypeIco};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
