// Windows help files: the help-file magic, sized by the header's file-size field.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileHLPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
