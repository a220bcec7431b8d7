// WordPerfect documents, graphics and presentations in the WordPerfect product format: the header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileWPDAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeShw, kRawTypeWpd, kRawTypeWpg};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
