// RIFF containers: the form names the type (WAV, AVI, ANI and the Corel drawing forms); the size is the RIFF size.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileRIFFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
