// RTF documents: the opening control word, measured to the brace that closes the first group.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileRTFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
