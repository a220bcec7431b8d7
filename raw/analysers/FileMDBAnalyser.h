// Access databases: the Jet header page, measured by walking the database pages that follow it.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileMDBAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
