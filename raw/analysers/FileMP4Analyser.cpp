// MP4: the first atom of any type, then at most 500 file-level boxes, summed.
#include "FileMP4Analyser.h"

#include "raw/IsoMediaAtoms.h"

namespace {

constexpr uint64_t kMaxFurtherAtoms = 500;
constexpr uint64_t kWalkLimit = 10737418240ull;  // 10 GiB

}  // namespace

bool FileMP4Analyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsMp4Start(sector);
}

bool FileMP4Analyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsMp4Start(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool GetMp4AtomSize(velta::ByteReader& header, uint64_t& size) {
    const uint32_t first = header.be32(0);
    // In ISO media a size of 0 says that the box runs to the end of the file, so it gives no
    // number to add up.
    if (first == 0 || first == 0xFFFFFFFFu) return false;
    // A first value of 1 says that the real size is the 64-bit number behind the four type bytes,
    // at byte 8. With 00 00 00 01 there and 00 00 00 01 00 00 00 00 at byte 8, the size is 4 GiB.
    size = first == 1 ? header.be64(8) : first;
    return true;
}

bool WalkMp4Atoms(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureIsoAtoms(hit, device,
                           {.atomSize = GetMp4AtomSize, .topLevelTypes = kIsoFileLevelAtoms,
                            .walkLimit = kWalkLimit, .maxFurtherAtoms = kMaxFurtherAtoms});
}

bool FileMP4Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) { return WalkMp4Atoms(hit, device); }
