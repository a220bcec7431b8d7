// One signature analyser: does a file of its format start in this sector, and how long is it.
#pragma once

#include <cstdint>

#include "engine/model/CRawFileInfo.h"
#include "engine/model/FileSignatures.h"
#include "engine/model/RawFileType.h"

class IStorageDevice;

// Where a length walk stands when the bytes it could read ended before the file did: the scan's ring holds only
// its latest blocks, and a walk that goes on from here over the bytes read next reads no block twice.
struct RawLengthWalk {
    uint64_t at = 0;          // bytes from the hit's start where the walk goes on
    uint64_t state[2] = {};   // what the analyser keeps of its walk there
};

enum class RawWalkOutcome { Measured, NoLength, OutOfBytes };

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
    // True where WalkLength can stop at the end of what can be read and go on later from there.
    virtual bool WalksOn() const { return false; }
    // Walks from walk.at over device. Measured: hit.size is set. OutOfBytes: what device holds ended before the file,
    // and walk says where to go on once the bytes after it can be read.
    virtual RawWalkOutcome WalkLength(CRawFileInfo& hit, IStorageDevice* device, RawLengthWalk& walk) {
        (void)hit;
        (void)device;
        (void)walk;
        return RawWalkOutcome::NoLength;
    }
    // Looks only at the sector given; on a match sets hit.typeCode (and hit.size when the header states it).
    virtual bool Identify(SectorBytes sector, CRawFileInfo& hit) = 0;

    // The class code, also the type its hits get unless it picks another.
    int typeCode;
};
