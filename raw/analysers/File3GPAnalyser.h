// 3GPP movies: recognised by their brand, measured by adding up their top-level atoms.
#pragma once

#include "platform/ByteReader.h"
#include "raw/IRawFileAnalyser.h"

class File3GPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawType3gp};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);

    static bool GetAtomSize(velta::ByteReader& header, uint64_t& size);
};
