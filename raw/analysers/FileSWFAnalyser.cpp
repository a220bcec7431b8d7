// SWF: the file length at 4; for the compressed form it is the uncompressed length, which may exceed the stored data.
#include "FileSWFAnalyser.h"

#include "platform/ByteReader.h"

namespace {

constexpr size_t kFileLengthOffset = 4;

}  // namespace

bool FileSWFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "FWS") && !BytesMatchExactly(sector, 0, "CWS")) return false;
    velta::ByteReader r(sector);
    hit.typeCode = typeCode;
    hit.size = r.le32(kFileLengthOffset);
    return true;
}
