// ZIP archives, and the documents packed as ZIP (Office Open XML, CorelDRAW): measured by walking their records.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileZIPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeCdr, kRawTypeDocx, kRawTypePptx, kRawTypeXlsx, kRawTypeZip};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
