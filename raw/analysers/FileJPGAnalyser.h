// JPEG streams (JFIF, Exif or bare) of any frame type: recognised by their first marker, measured scan by scan to
// the end-of-image marker.
#pragma once

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

class FileJPGAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeJpg};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);

    bool WalkJfif(CRawFileInfo& hit, SectorWindowReader& reader);
    bool WalkExif(CRawFileInfo& hit, SectorWindowReader& reader);
    bool WalkPlain(CRawFileInfo& hit, SectorWindowReader& reader);

private:
    bool Walk(CRawFileInfo& hit, SectorWindowReader& reader, bool needThreeComponents);
    bool MeasureScans(CRawFileInfo& hit, SectorWindowReader& reader, uint64_t codedStart, uint32_t frameBytes);
};
