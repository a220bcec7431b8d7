// RAR archives of the versions 1.5 to 4 and of the 5.0 format: measured by walking their blocks.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileRARAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeRar};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
