// Photoshop pictures: recognised by the signature, measured over the sections and the image data.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FilePSDAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypePsd};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
