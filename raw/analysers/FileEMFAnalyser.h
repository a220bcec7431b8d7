// Enhanced metafiles: recognised by the " EMF" signature of their header record, sized by its file size.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileEMFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
