// 3GP: the file-level boxes, with 32- or 64-bit sizes, summed.
#include "File3GPAnalyser.h"

#include "raw/IsoMediaAtoms.h"

namespace {

constexpr uint64_t kWalkLimit = 8589934592ull;  // 8 GiB
constexpr uint32_t kLargeSizeFollows = 1;
constexpr size_t kLargeSizeOffset = 8;
constexpr uint64_t kSmallestLargeAtom = 16;  // the 64-bit form has a 16-byte header

}  // namespace

bool File3GPAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return Is3gpStart(sector);
}

bool File3GPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!Is3gpStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

// A 64-bit size must hold its own header, so the walk, which has no atom count limit, always moves forward.
bool File3GPAnalyser::GetAtomSize(velta::ByteReader& header, uint64_t& size) {
    const uint32_t value = header.be32(0);
    if (value == 0 || value == 0xFFFFFFFFu) return false;
    if (value == kLargeSizeFollows) {
        size = header.be64(kLargeSizeOffset);
        return size >= kSmallestLargeAtom;
    }
    size = value;
    return true;
}

bool File3GPAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureIsoAtoms(hit, device,
                           {.atomSize = GetAtomSize, .topLevelTypes = kIsoFileLevelAtoms, .walkLimit = kWalkLimit});
}
