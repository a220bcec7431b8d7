// HTML in an 8-bit encoding: the root tag or the document type, measured to the closing root tag.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileHTMAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeHtm, kRawTypeHtml};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
