// ONE: the section's file-type GUID; the size is a fixed MiB.
#include "FileONEAnalyser.h"

#include <algorithm>

#include "raw/AnalyserTools.h"

namespace {

constexpr uint64_t kFixedSize = 0x100000;

}  // namespace

bool FileONEAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsOneNoteStart(sector);
}

bool FileONEAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsOneNoteStart(sector)) return false;
    hit.typeCode = typeCode;
    hit.size = std::min(kFixedSize, MaxRawFileBytes());
    return true;
}
