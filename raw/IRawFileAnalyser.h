// One signature analyser: does a file of its format start in this sector, and how long is it.
#pragma once

#include <cstdint>

#include "engine/model/CRawFileInfo.h"

class IStorageDevice;

class IRawFileAnalyser {
public:
    virtual ~IRawFileAnalyser() = default;
    // Called for a hit whose size is 0; reads only through a SectorWindowReader or whole sectors and sets
    // hit.size when it finds the end.
    virtual bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
        (void)hit;
        (void)device;
        return true;
    }
    // Looks only at the 512 bytes given; on a match sets hit.typeCode (and hit.size when the header states it).
    virtual bool Identify(const uint8_t* sector, CRawFileInfo& hit) = 0;

    int typeCode = -1;
};
