// Windows and OS/2 bitmaps of every standard info header: the file header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileBMPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeBmp};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
