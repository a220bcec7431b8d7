// One signature analyser: does a file of its format start in this sector, and how long is it.
#pragma once

#include <cstdint>

#include "engine/model/CRawFileInfo.h"
#include "engine/model/FileSignatures.h"
#include "engine/model/RawFileType.h"

class IStorageDevice;

class IRawFileAnalyser {
public:
    // classCode: the code of the analyser's registry row.
    explicit IRawFileAnalyser(int classCode = -1) : typeCode(classCode) {}
    virtual ~IRawFileAnalyser() = default;
    // Called for a hit whose size is 0; reads only through a SectorWindowReader or whole sectors and sets
    // hit.size when it finds the end.
    virtual bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
        (void)hit;
        (void)device;
        return true;
    }
    // Looks only at the sector given; on a match sets hit.typeCode (and hit.size when the header states it).
    virtual bool Identify(SectorBytes sector, CRawFileInfo& hit) = 0;

    // The class code, also the type its hits get unless it picks another.
    int typeCode;
};
