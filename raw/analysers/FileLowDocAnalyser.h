// Word documents of the versions before the compound format: the header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileLowDocAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeDoc};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
