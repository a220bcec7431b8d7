// Compiled help files: the ITSF header with its two GUIDs, sized by its file-length field.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileCHMAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
