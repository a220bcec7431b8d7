// gzip members: the header fields are stepped over, then the deflate stream is inflated to its end.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileGZAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeGz};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
