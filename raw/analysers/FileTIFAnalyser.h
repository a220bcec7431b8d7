// TIFF pictures of either byte order: recognised by the header, measured over every directory and what it points to.
#pragma once

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

class FileTIFAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;

    // The end of the furthest byte the file's directories use or point to (header, directories, out-of-line
    // values, strips and tiles); 0 when a directory is damaged or unreadable or no image data is named.
    static uint64_t MeasureStrips(SectorWindowReader& reader);
};
