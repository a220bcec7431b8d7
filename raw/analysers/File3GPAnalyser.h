// 3GPP movies: recognised by their brand, measured by adding up their top-level atoms with 32-bit sizes.
#pragma once

#include "platform/ByteReader.h"
#include "raw/IRawFileAnalyser.h"

class File3GPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;

    static bool GetAtomSize(velta::ByteReader& header, uint64_t& size);
};
