// MOV: top-level atoms of twelve kinds with 32- or 64-bit sizes, and QuickTime atom containers, summed.
#include "FileMOVAnalyser.h"

#include "raw/IsoMediaAtoms.h"

namespace {

constexpr uint64_t kWalkLimit = 8589934592ull;  // 8 GiB
constexpr uint64_t kSmallestAtom = 8;
constexpr uint64_t kSmallestLargeAtom = 16;  // the 64-bit form has a 16-byte header
constexpr size_t kContainerSizeOffset = 12;
constexpr size_t kContainerTagOffset = 16;

// A QuickTime atom container is stepped over by the size its header gives.
bool ContainerSize(velta::ByteReader& header, uint64_t& size) {
    if (!FileMOVAnalyser::IsAtomContainer(header)) return false;
    size = header.be32(kContainerSizeOffset);
    return size >= kSmallestAtom && size != 0xFFFFFFFFu;
}

}  // namespace

bool FileMOVAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsQuickTimeHeader(sector);
}

bool FileMOVAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsMovStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

// Sizes that cannot hold their own header are refused, so the walk always moves forward.
bool FileMOVAnalyser::GetAtomSize(velta::ByteReader& header, uint64_t& size) {
    const uint32_t first = header.be32(0);
    if (first == 0xFFFFFFFFu) return false;
    if (first == 0) {
        if (header.be32(4) == 0) return false;
        size = kSmallestAtom;
        return true;
    }
    if (first == 1) {
        size = header.be64(8);
        return size >= kSmallestLargeAtom;
    }
    size = first;
    return size >= kSmallestAtom;
}

bool FileMOVAnalyser::IsAtomContainer(velta::ByteReader& header) {
    return header.be32(0) == 0 && header.be32(4) == 0 && header.be16(8) == 0 && header.be16(10) == 0 &&
           BytesMatchExactly(header.span(), kContainerTagOffset, "sean");
}

bool FileMOVAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureIsoAtoms(hit, device,
                           {.atomSize = GetAtomSize, .topLevelTypes = kQuickTimeTopLevelAtoms,
                            .otherAtomSize = ContainerSize, .walkLimit = kWalkLimit});
}
