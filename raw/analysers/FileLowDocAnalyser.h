// Word documents of the versions before the compound format: the header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileLowDocAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
