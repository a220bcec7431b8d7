// Corel Photo-Paint pictures: recognised by the signature, measured through the object pointers.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileCPTAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
