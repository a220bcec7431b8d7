// OneNote sections: the file-type GUID; the header states no usable size, so a fixed one is taken.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileONEAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
