// FreeHand 11 drawings: recognised by their fixed first 16 bytes and version "11", measured to their end marker.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileFH11Analyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
