// OneNote sections: the file-type GUID; the header states no usable size, so a fixed one is taken.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileONEAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeOne};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
