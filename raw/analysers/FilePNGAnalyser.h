// PNG pictures: recognised by the signature, measured by walking the chunks to IEND.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FilePNGAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
