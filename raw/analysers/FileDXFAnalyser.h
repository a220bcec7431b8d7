// DXF drawings in text form: recognised by a header section in CR LF lines, measured to the "EOF" line.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileDXFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
