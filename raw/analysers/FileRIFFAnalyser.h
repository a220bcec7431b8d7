// RIFF containers: the form names the type (WAV, AVI, ANI and the Corel drawing forms); the size is the RIFF size.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileRIFFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeAni, kRawTypeAvi, kRawTypeCdr, kRawTypeCmx, kRawTypeWav};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};
