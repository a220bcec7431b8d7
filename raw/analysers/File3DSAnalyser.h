// 3D Studio meshes: a main chunk 4D4D whose editor chunk 3D3D follows the version chunk; sized by the main chunk.
#pragma once

#include "raw/IRawFileAnalyser.h"

class File3DSAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawType3ds};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
