// 3GPP movies: recognised by their brand, measured by adding up their top-level atoms with 32-bit sizes.
#pragma once

#include "raw/IRawFileAnalyser.h"

class File3GPAnalyser : public IRawFileAnalyser {
public:
    File3GPAnalyser() { typeCode = 2; }
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(const uint8_t* sector, CRawFileInfo& hit) override;

    static bool GetAtomSize(const uint8_t* header, uint64_t& size);
};
