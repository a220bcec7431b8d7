// LHA archives with level-0 and level-1 headers: measured by walking their entries.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileLZHAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
