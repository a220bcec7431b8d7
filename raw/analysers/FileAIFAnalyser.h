// AIFF and AIFF-C sound: "FORM" with the AIFF or AIFC form; the size is the form's.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileAIFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeAif};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
