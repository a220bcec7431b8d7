// Shockwave Flash (FWS, or CWS compressed): the size is the header's file length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileSWFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
