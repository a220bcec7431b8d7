// 3GP: top-level atoms of twelve kinds with plain 32-bit sizes, summed.
#include "File3GPAnalyser.h"

#include "raw/IsoMediaAtoms.h"

namespace {

constexpr uint64_t kWalkLimit = 8589934592ull;  // 8 GiB

}  // namespace

bool File3GPAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return Is3gpStart(sector);
}

bool File3GPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!Is3gpStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

// Only the 32-bit form: a 64-bit atom counts as the 1 its first field says.
bool File3GPAnalyser::GetAtomSize(velta::ByteReader& header, uint64_t& size) {
    const uint32_t value = header.be32(0);
    if (value == 0 || value == 0xFFFFFFFFu) return false;
    size = value;
    return true;
}

bool File3GPAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureIsoAtoms(hit, device,
                           {.atomSize = GetAtomSize, .topLevelTypes = kQuickTimeTopLevelAtoms, .walkLimit = kWalkLimit});
}
