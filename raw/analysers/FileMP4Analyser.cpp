// MP4: the first atom of any type, then at most 500 atoms of the top-level kinds, summed.
#include "FileMP4Analyser.h"

#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint32_t kMp4Type = 50;
constexpr size_t kBrandOffset = 4;
constexpr const char* kBrands[] = {"ftypisom", "ftypmp42", "ftypM4V "};
constexpr const char* kTopLevelAtoms[] = {"mdat", "moov", "free", "moof", "mfra"};
constexpr int kMaxFurtherAtoms = 500;
constexpr uint64_t kWalkLimit = 10737418240ull;   // 10 GiB
constexpr uint64_t kLargestSize = 8589934591ull;  // 8 GiB - 1

bool IsTopLevel(const uint8_t* type) { return MatchesAnyIgnoringCase(type, kTopLevelAtoms, 4); }

}  // namespace

bool FileMP4Analyser::Identify(const uint8_t* sector, CRawFileInfo& hit) {
    if (!MatchesAnyIgnoringCase(sector + kBrandOffset, kBrands, 8)) return false;
    hit.typeCode = kMp4Type;
    return true;
}

bool GetMp4AtomSize(const uint8_t* header, uint64_t& size) {
    velta::ByteReader r(header, 16);
    const uint32_t first = r.be32(0);
    if (first == 0 || first == 0xFFFFFFFFu) return false;
    size = first == 1 ? r.be64(8) : first;
    return true;
}

bool WalkMp4Atoms(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint8_t* atom = reader.GetAt(0);
    uint64_t p = 0;
    if (atom == nullptr || !GetMp4AtomSize(atom, p)) return false;
    for (int n = 0; n < kMaxFurtherAtoms; ++n) {
        if (p > kWalkLimit) break;
        atom = reader.GetAt(p);
        uint64_t size = 0;
        if (atom == nullptr || !GetMp4AtomSize(atom, size) || !IsTopLevel(atom + 4)) break;
        const auto next = velta::CheckedAdd(p, size);
        if (!next) break;
        p = *next;
    }
    if (p < 1 || p > kLargestSize) return false;
    hit.size = p;
    return true;
}

bool FileMP4Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    try {
        return WalkMp4Atoms(hit, device);
    } catch (...) {
        return false;
    }
}
