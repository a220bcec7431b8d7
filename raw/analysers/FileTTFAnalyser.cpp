// TrueType: a table directory that fits in the first sector and names mostly well-known tables; the font's size is
// the directory plus every table, each padded to 4 bytes.
#include "FileTTFAnalyser.h"

#include <algorithm>
#include <string_view>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr size_t kTableCount = 4, kDirectoryHeader = 12, kTableRecord = 16, kTableLength = 12;
constexpr uint16_t kMostTables = 31;  // so the whole directory lies in the sector
constexpr std::string_view kKnownTags[] = {"DSIG", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name",
                                           "post", "OS/2", "cvt ", "EBDT", "EBLC", "EBSC", "fpgm", "gasp", "hdmx",
                                           "kern", "LTSH", "prep", "PCLT", "VDMX", "vhea", "vmtx"};

bool IsKnownTag(SectorBytes sector, size_t offset) {
    for (std::string_view tag : kKnownTags) {
        if (BytesMatchExactly(sector, offset, tag)) return true;
    }
    return false;
}

}  // namespace

bool FileTTFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    if (r.be32(0) != kTrueTypeVersion) return false;
    const uint16_t tables = r.be16(kTableCount);
    if (tables < 1 || tables > kMostTables) return false;
    unsigned known = 0;
    // Summed in 64 bits: 31 lengths near 4 GiB must not wrap round to a small size.
    uint64_t size = kDirectoryHeader + uint64_t{kTableRecord} * tables;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = kDirectoryHeader + kTableRecord * i;
        if (IsKnownTag(sector, record)) ++known;
        size += (uint64_t{r.be32(record + kTableLength)} + 3) / 4 * 4;
    }
    // At least half of the tags known.
    if (2 * known < tables || !r.ok()) return false;
    hit.typeCode = typeCode;
    hit.size = std::min(size, MaxRawFileBytes());
    return true;
}
