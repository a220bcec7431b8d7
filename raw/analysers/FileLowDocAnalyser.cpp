// Early Word documents: the end of the text (u32 at 292) plus the u16 at 296, rounded up to whole sectors.
#include "FileLowDocAnalyser.h"

#include <cstring>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kWord1Signature[4] = {0xDB, 0xA5, 0x2D, 0x00};
constexpr uint8_t kWord2Signature[4] = {0x94, 0xA6, 0x2E, 0x00};
constexpr size_t kTextEndOffset = 292, kTrailerOffset = 296;
constexpr uint64_t kRoundTo = 512;

}  // namespace

bool FileLowDocAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kWord1Signature, sizeof kWord1Signature) == 0 ||
           std::memcmp(sector.data(), kWord2Signature, sizeof kWord2Signature) == 0;
}

bool FileLowDocAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kWord1Signature, 4) != 0 && std::memcmp(sector.data(), kWord2Signature, 4) != 0) {
        return false;
    }
    velta::ByteReader r(sector);
    const uint64_t stated = uint64_t{r.le32(kTextEndOffset)} + r.le16(kTrailerOffset);
    const uint64_t size = (stated + kRoundTo - 1) / kRoundTo * kRoundTo;
    // A length beyond the largest carved file is not a document's.
    if (size > MaxRawFileBytes()) return false;
    hit.typeCode = typeCode;
    hit.size = size;
    return true;
}
