// Money files: the database name in the header; the header states no size, so a fixed one is taken.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileMNYAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
