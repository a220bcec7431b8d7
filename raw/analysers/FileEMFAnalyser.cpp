// EMF: the header record carries the signature at 40, the whole file's size at 48 and a reserved zero at 58.
#include "FileEMFAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr size_t kEmfSignature = 40;
constexpr size_t kEmfFileBytes = 48;
constexpr size_t kEmfReserved = 58;

}  // namespace

bool FileEMFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kEmfSignature, " EMF")) return false;
    velta::ByteReader r(sector);
    if (r.le16(kEmfReserved) != 0) return false;
    const uint64_t size = r.le32(kEmfFileBytes);
    if (size == 0 || size > MaxRawFileBytes()) return false;
    hit.typeCode = typeCode;
    hit.size = size;
    return true;
}
