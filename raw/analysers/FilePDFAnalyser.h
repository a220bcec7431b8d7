// PDF documents and Illustrator files: the version comment, measured to the end-of-file comment.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FilePDFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeAi, kRawTypePdf};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
