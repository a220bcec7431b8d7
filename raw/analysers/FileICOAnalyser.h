// Icons and cursors: the length is the directory and the images it lists, all stated in the first sector.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileICOAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
