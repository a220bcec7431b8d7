// TrueType fonts: the table directory, sized by the tables it lists.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileTTFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
