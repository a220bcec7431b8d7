// AIFF sound: "FORM" with the AIFF form and its COMM chunk first; the size is the form's.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileAIFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
