// RealMedia: the ".RMF" header and the walk over the top-level chunks of the known kinds.
#pragma once

#include "platform/ByteReader.h"
#include "raw/IRawFileAnalyser.h"

class FileRMAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeRm, kRawTypeRmvb};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);

    // The chunk's size: false when its 32-bit size field is 0 or FFFFFFFF or not all there.
    static bool GetChunkSize(velta::ByteReader& chunk, uint32_t& size);
};
