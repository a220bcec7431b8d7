// Flash video: the tag walk, each tag confirmed by the previous-tag size that follows it.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileFLVAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeFlv};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
