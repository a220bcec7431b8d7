// Encapsulated PostScript with a binary header (PostScript, metafile and TIFF preview sections): sized by it.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileEPSAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
