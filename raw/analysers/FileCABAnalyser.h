// Cabinet archives: the header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileCABAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
