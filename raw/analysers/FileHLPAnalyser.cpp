// HLP: the help-file magic, and a file size that covers at least a sector and the internal directory.
#include "FileHLPAnalyser.h"

#include <algorithm>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint32_t kMagic = 0x00035F3F;
constexpr size_t kDirectoryStart = 4, kFileSize = 12;
constexpr uint32_t kSmallestFile = 512;

}  // namespace

bool FileHLPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    velta::ByteReader r(sector);
    const uint32_t size = r.le32(kFileSize);
    if (r.le32(0) != kMagic || size < kSmallestFile || size < r.le32(kDirectoryStart)) return false;
    hit.typeCode = typeCode;
    hit.size = std::min<uint64_t>(size, MaxRawFileBytes());
    return true;
}
