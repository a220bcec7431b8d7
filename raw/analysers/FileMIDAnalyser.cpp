// MIDI: the 14-byte MThd header, then every MTrk chunk that follows it.
#include "FileMIDAnalyser.h"

#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kHeaderChunk[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
constexpr size_t kFormatOffset = 8, kTrackCountOffset = 10;
constexpr uint16_t kLastFormat = 2;
constexpr uint64_t kHeaderBytes = 14;
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr size_t kChunkLengthOffset = 4;
constexpr uint64_t kPumpEvery = 10;

}  // namespace

bool FileMIDAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, std::string_view(reinterpret_cast<const char*>(kHeaderChunk), sizeof kHeaderChunk))) {
        return false;
    }
    velta::ByteReader r(sector);
    if (r.be16(kFormatOffset) > kLastFormat || r.be16(kTrackCountOffset) == 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMIDAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint64_t maxBytes = MaxRawFileBytes();
    uint64_t p = kHeaderBytes;
    // Every chunk moves p on by at least its 8-byte header, so the bound on p also bounds the loop.
    for (uint64_t chunks = 0; p <= maxBytes; ++chunks) {
        if (chunks % kPumpEvery == 0) PumpOneWindowMessage();
        const std::span<const uint8_t> at = reader.GetSpan(p);
        if (at.empty()) break;
        velta::ByteReader chunk(at);
        const uint32_t length = chunk.be32(kChunkLengthOffset);
        // A chunk header cut by the end of what can be read: the file goes on past it.
        if (!chunk.ok()) return false;
        if (!velta::BytesMatchIgnoringAsciiCase(at, 0, "MTrk")) break;
        p += length + kChunkHeaderBytes;
    }
    hit.size = p;
    return true;
}
