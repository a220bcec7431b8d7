// ASF (WMV, WMA): the Header Object, the Data Object and an optional Simple Index Object, read sector by sector.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileWMVAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeAsf, kRawTypeWmv};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
