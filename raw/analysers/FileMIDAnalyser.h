// Standard MIDI files: the MThd header, then the walk over the MTrk chunks that follow it.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileMIDAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
