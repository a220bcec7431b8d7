// CHM: the ITSF header of version 3 layout (96 bytes, two fixed GUIDs, the section-table fields that follow it),
// sized by its 64-bit file-length field.
#include "FileCHMAnalyser.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr std::string_view kMagic = "ITSF";
constexpr size_t kHeaderLength = 8, kFirstGuid = 24, kSecondGuid = 40;
constexpr uint32_t kExpectedHeaderLength = 96;
constexpr uint8_t kGuid1[16] = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
constexpr uint8_t kGuid2[16] = {0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
// The header-section table's first entry ends the header: its fixed value, the zero fields around the length.
constexpr size_t kSectionMark = 96, kSectionMarkHigh = 100, kFileLength = 104, kReserved1 = 112, kReserved2 = 116;
constexpr uint32_t kExpectedSectionMark = 510;

}  // namespace

bool FileCHMAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    if (!BytesMatchExactly(sector, 0, kMagic) || r.le32(kHeaderLength) != kExpectedHeaderLength) return false;
    if (std::memcmp(sector.data() + kFirstGuid, kGuid1, sizeof kGuid1) != 0 ||
        std::memcmp(sector.data() + kSecondGuid, kGuid2, sizeof kGuid2) != 0) {
        return false;
    }
    if (r.le32(kSectionMark) != kExpectedSectionMark || r.le32(kSectionMarkHigh) != 0 || r.le32(kReserved1) != 0 ||
        r.le32(kReserved2) != 0) {
        return false;
    }
    hit.typeCode = typeCode;
    // A 64-bit length from the header is taken only up to the largest file the scan carves.
    hit.size = std::min(r.le64(kFileLength), MaxRawFileBytes());
    return true;
}
