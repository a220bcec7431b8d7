// DWG drawings of releases 12 to 2004: recognised by their version text, measured by the release's own layout.
#pragma once

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

class FileDWGAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;

    // Releases 13 to 2000: the end of the section that lies furthest on; 0 when the header does not hold.
    static uint64_t MeasureR13(SectorWindowReader& reader);
    // Release 2004: the next copy of the header's 16-byte sequence plus 108; 0 when it cannot be told.
    static uint64_t MeasureR2004(SectorWindowReader& reader);
};
