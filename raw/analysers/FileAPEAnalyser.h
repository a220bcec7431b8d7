// Monkey's Audio (descriptor of version 3980 on): measured by the descriptor's sums and a trailing APE tag.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileAPEAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeApe};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
