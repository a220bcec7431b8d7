// Shockwave Flash: "FWS" sized by its header's file length, "CWS" (zlib-compressed after the first 8 bytes)
// measured to the end of its zlib stream.
#pragma once

#include <cstdint>
#include <span>

#include "raw/IRawFileAnalyser.h"

class FileSWFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;

    // The uncompressed bytes after the 8-byte file header (frame rectangle, frame rate and count, first tag) fit a
    // movie of fileLength bytes: a stage of sane size, and a first tag of a known code that ends inside the file.
    static bool IsMovieHeader(std::span<const uint8_t> body, uint32_t fileLength);
};
