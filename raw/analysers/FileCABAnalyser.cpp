// Cabinets: "MSCF", reserved fields 0 and version 1.3; the cabinet's length is the u32 at 8.
#include "FileCABAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr std::string_view kSignature = "MSCF";
constexpr size_t kReserved1Offset = 4, kLengthOffset = 8, kReserved2Offset = 12, kReserved3Offset = 20,
                 kVersionOffset = 24;
constexpr uint16_t kVersion13 = 0x0103;

}  // namespace

bool FileCABAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kSignature)) return false;
    // The type is written before the checks; a later analyser overwrites it when this one refuses.
    hit.typeCode = typeCode;
    velta::ByteReader r(sector);
    const uint32_t size = r.le32(kLengthOffset);
    if (r.le32(kReserved1Offset) != 0 || r.le32(kReserved2Offset) != 0 || r.le32(kReserved3Offset) != 0 ||
        r.le16(kVersionOffset) != kVersion13 || size == 0 || size > MaxRawFileBytes()) {
        hit.size = 0;
        return false;
    }
    hit.size = size;
    return true;
}
