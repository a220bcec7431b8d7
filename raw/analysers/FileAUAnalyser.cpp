// AU: data offset plus data size; a data size of FFFFFFFF (left open by a streaming writer) gives no length.
#include "FileAUAnalyser.h"

#include "platform/ByteReader.h"

namespace {

constexpr size_t kDataOffsetField = 4;
constexpr size_t kDataSizeField = 8;
constexpr uint32_t kSmallestHeader = 24;
constexpr uint32_t kSizeNotGiven = 0xFFFFFFFFu;

}  // namespace

bool FileAUAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, ".snd")) return false;
    hit.typeCode = typeCode;
    velta::ByteReader r(sector);
    const uint32_t dataOffset = r.be32(kDataOffsetField);
    const uint32_t dataSize = r.be32(kDataSizeField);
    if (dataOffset < kSmallestHeader || dataSize == kSizeNotGiven) {
        hit.size = 0;
        return false;
    }
    // The sum is kept in 32 bits, as the format's own size fields are.
    hit.size = static_cast<uint32_t>(dataOffset + dataSize);
    return true;
}
