// Matroska: the EBML header with the "matroska" document type; the size is the Segment's.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileMKVAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
