// MOV: top-level atoms of twelve kinds with 32- or 64-bit sizes, and QuickTime atom containers, summed.
#include "FileMOVAnalyser.h"

#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint32_t kMovType = 48;
constexpr size_t kTypeOffset = 4;
constexpr const char* kTopLevelAtoms[] = {"ftyp", "mdat", "moov", "free", "moof", "mfra",
                                          "skip", "wide", "pnot", "junk", "pict", "uuid"};
constexpr uint64_t kWalkLimit = 8589934592ull;    // 8 GiB
constexpr uint64_t kLargestSize = 8589934591ull;  // 8 GiB - 1
constexpr uint64_t kSmallestAtom = 8;
constexpr uint64_t kSmallestLargeAtom = 16;  // the 64-bit form has a 16-byte header
constexpr size_t kContainerSizeOffset = 12;
constexpr size_t kContainerTagOffset = 16;

bool IsTopLevel(const uint8_t* type) { return MatchesAnyIgnoringCase(type, kTopLevelAtoms, 4); }

}  // namespace

bool FileMOVAnalyser::Identify(const uint8_t* sector, CRawFileInfo& hit) {
    const uint8_t* type = sector + kTypeOffset;
    if (!MatchesExactly(type, "moov", 4) && !MatchesExactly(type, "mdat", 4) && !MatchesExactly(type, "ftypqt", 6)) {
        return false;
    }
    hit.typeCode = kMovType;
    return true;
}

// Sizes that cannot hold their own header are refused, so the walk always moves forward.
bool FileMOVAnalyser::GetAtomSize(const uint8_t* header, uint64_t& size) {
    velta::ByteReader r(header, 16);
    const uint32_t first = r.be32(0);
    if (first == 0xFFFFFFFFu) return false;
    if (first == 0) {
        if (r.be32(4) == 0) return false;
        size = kSmallestAtom;
        return true;
    }
    if (first == 1) {
        size = r.be64(8);
        return size >= kSmallestLargeAtom;
    }
    size = first;
    return size >= kSmallestAtom;
}

bool FileMOVAnalyser::IsAtomContainer(const uint8_t* header) {
    velta::ByteReader r(header, 20);
    return r.be32(0) == 0 && r.be32(4) == 0 && r.be16(8) == 0 && r.be16(10) == 0 &&
           MatchesExactly(header + kContainerTagOffset, "sean", 4);
}

bool FileMOVAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint8_t* atom = reader.GetAt(0);
    uint64_t p = 0;
    if (atom == nullptr || !GetAtomSize(atom, p)) return false;
    while (p <= kWalkLimit) {
        atom = reader.GetAt(p);
        if (atom == nullptr) break;
        uint64_t size = 0;
        if (IsTopLevel(atom + kTypeOffset)) {
            if (!GetAtomSize(atom, size)) break;
        } else if (IsAtomContainer(atom)) {
            size = velta::ByteReader(atom, 16).be32(kContainerSizeOffset);
            if (size < kSmallestAtom || size == 0xFFFFFFFFu) break;
        } else {
            break;
        }
        const auto next = velta::CheckedAdd(p, size);
        if (!next) break;
        p = *next;
    }
    if (p < 1 || p > kLargestSize) return false;
    hit.size = p;
    return true;
}
