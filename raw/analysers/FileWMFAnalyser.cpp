// WMF: type 1 (memory), a header of 9 words, version and size in 16-bit words, no objects counted at 16.
#include "FileWMFAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kWmfMemoryHeader[4] = {0x01, 0x00, 0x09, 0x00};
constexpr size_t kWmfSizeInWords = 6;
constexpr size_t kWmfParameters = 16;

}  // namespace

bool FileWMFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, std::string_view(reinterpret_cast<const char*>(kWmfMemoryHeader), 4))) return false;
    velta::ByteReader r(sector);
    if (r.le16(kWmfParameters) != 0) return false;
    // Counted in 64 bits: a doubled 32-bit word count that wrapped would give a short, wrong file.
    const uint64_t size = uint64_t{r.le32(kWmfSizeInWords)} * 2;
    if (size == 0 || size > MaxRawFileBytes()) return false;
    hit.typeCode = typeCode;
    hit.size = size;
    return true;
}
