// QuickTime movies: recognised by their first atom, measured by adding up their top-level atoms.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileMOVAnalyser : public IRawFileAnalyser {
public:
    FileMOVAnalyser() { typeCode = 48; }
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(const uint8_t* sector, CRawFileInfo& hit) override;

    static bool GetAtomSize(const uint8_t* header, uint64_t& size);
    static bool IsAtomContainer(const uint8_t* header);
};
