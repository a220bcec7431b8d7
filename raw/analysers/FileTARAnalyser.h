// tar archives (ustar and GNU): measured by walking their header blocks.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileTARAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool WalksOn() const override { return true; }
    RawWalkOutcome WalkLength(CRawFileInfo& hit, IStorageDevice* device, RawLengthWalk& walk) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};
