// 3GP: top-level atoms of twelve kinds with plain 32-bit sizes, summed.
#include "File3GPAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint32_t k3gpType = 2;
constexpr size_t kBrandOffset = 4;
constexpr size_t kTypeOffset = 4;
constexpr const char* kBrands[] = {"ftyp3g2a", "ftyp3gp4", "ftyp3gp5"};
constexpr const char* kTopLevelAtoms[] = {"ftyp", "mdat", "moov", "free", "moof", "mfra",
                                          "skip", "wide", "pnot", "junk", "pict", "uuid"};
constexpr uint64_t kWalkLimit = 8589934592ull;    // 8 GiB
constexpr uint64_t kLargestSize = 8589934591ull;  // 8 GiB - 1

bool IsTopLevel(const uint8_t* type) { return MatchesAnyIgnoringCase(type, kTopLevelAtoms, 4); }

}  // namespace

bool File3GPAnalyser::Identify(const uint8_t* sector, CRawFileInfo& hit) {
    if (!MatchesAnyIgnoringCase(sector + kBrandOffset, kBrands, 8)) return false;
    hit.typeCode = k3gpType;
    return true;
}

// Only the 32-bit form: a 64-bit atom counts as the 1 its first field says.
bool File3GPAnalyser::GetAtomSize(const uint8_t* header, uint64_t& size) {
    const uint32_t value = velta::ByteReader(header, 4).be32(0);
    if (value == 0 || value == 0xFFFFFFFFu) return false;
    size = value;
    return true;
}

bool File3GPAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint8_t* atom = reader.GetAt(0);
    uint64_t p = 0;
    if (atom == nullptr || !GetAtomSize(atom, p)) return false;
    // Every atom moves p on by at least one byte and p stays below 8 GiB + 4 GiB, so nothing can wrap.
    while (p <= kWalkLimit) {
        atom = reader.GetAt(p);
        uint64_t size = 0;
        if (atom == nullptr || !IsTopLevel(atom + kTypeOffset) || !GetAtomSize(atom, size)) break;
        p += size;
    }
    if (p < 1 || p > kLargestSize) return false;
    hit.size = p;
    return true;
}
