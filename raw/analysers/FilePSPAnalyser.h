// Paint Shop Pro pictures: recognised by the signature, measured by walking the block chain.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FilePSPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
