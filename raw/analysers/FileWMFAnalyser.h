// Windows metafiles in memory form, bare or placeable: recognised and sized by their 18-byte header.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileWMFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
