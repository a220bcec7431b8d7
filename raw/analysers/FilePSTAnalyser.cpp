// PST and OST: the store magic; the file-end field sits where the format version puts it.
#include "FilePSTAnalyser.h"

#include <algorithm>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr std::string_view kMagic = "!BDN";
constexpr size_t kVersion = 10;
// Every version from the first Unicode one on keeps its layout (an OST of the later mail clients is 36).
constexpr uint8_t kAnsiVersion = 14, kFirstUnicodeVersion = 23;
// The ANSI store's 32-bit file end and the Unicode store's 64-bit one.
constexpr size_t kAnsiFileEnd = 168, kUnicodeFileEnd = 184;
constexpr uint64_t kUnknownVersionSize = 0x100000;

}  // namespace

bool FilePSTAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kMagic)) return false;
    velta::ByteReader r(sector);
    uint64_t size = kUnknownVersionSize;
    if (sector[kVersion] == kAnsiVersion) size = r.le32(kAnsiFileEnd);
    if (sector[kVersion] >= kFirstUnicodeVersion) size = r.le64(kUnicodeFileEnd);
    hit.typeCode = typeCode;
    hit.size = std::min(size, MaxRawFileBytes());
    return true;
}
