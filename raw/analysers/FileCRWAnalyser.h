// Canon CIFF raw files (CRW): recognised by the heap header, measured to the group of camera strings.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileCRWAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
