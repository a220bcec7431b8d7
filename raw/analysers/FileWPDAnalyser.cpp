// WordPerfect product files: the signature, the product and file-type bytes pick the type, the u32 at 20 the length.
#include "FileWPDAnalyser.h"

#include <cstring>

#include "engine/model/RawFileType.h"
#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kSignature[4] = {0xFF, 0x57, 0x50, 0x43};
constexpr size_t kProductOffset = 8, kVersionOffset = 14, kFieldBytes = 4, kLengthOffset = 20;

// A row applies only when both four-byte fields match in full; version alone cannot decide, since
// the last two rows share it.
struct Kind {
    uint8_t product[kFieldBytes];
    uint8_t version[kFieldBytes];
    uint32_t type;
};
constexpr Kind kKinds[] = {
    {{0x01, 0x0A, 0x02, 0x01}, {0x00, 0x02, 0x05, 0x00}, kRawTypeWpd},
    {{0x01, 0x16, 0x02, 0x00}, {0x00, 0x00, 0x03, 0x00}, kRawTypeWpg},
    {{0x0F, 0x0F, 0x01, 0x00}, {0x00, 0x00, 0x03, 0x00}, kRawTypeShw},
};

}  // namespace

// Tests the signature alone, so it also accepts files whose product and version bytes match no row
// and which Identify turns down.
bool FileWPDAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kSignature, sizeof kSignature) == 0;
}

bool FileWPDAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kSignature, sizeof kSignature) != 0) return false;
    for (const Kind& kind : kKinds) {
        if (std::memcmp(sector.data() + kProductOffset, kind.product, kFieldBytes) != 0 ||
            std::memcmp(sector.data() + kVersionOffset, kind.version, kFieldBytes) != 0) {
            continue;
        }
        velta::ByteReader r(sector);
        // Little-endian: bytes 00 10 00 00 give 4096.
        const uint32_t size = r.le32(kLengthOffset);
        // Checked before hit is written, so a rejected header leaves it unchanged.
        if (size > MaxRawFileBytes()) return false;
        // The type comes from the matched row, not from typeCode, because one signature covers
        // three types.
        hit.typeCode = kind.type;
        hit.size = size;
        return true;
    }
    return false;
}
