// RealMedia: the header chunk, then at most 500 chunks of the five top-level kinds, summed.
#include "FileRMAnalyser.h"

#include <string_view>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kChunkSizeOffset = 4;
constexpr uint64_t kMaxChunks = 500;
constexpr uint64_t kPumpEvery = 10;
constexpr uint64_t kLargestFile = 8589934591ull;  // 8 GiB - 1
constexpr std::string_view kTopLevelChunks[] = {"PROP", "MDPR", "CONT", "DATA", "INDX"};

}  // namespace

bool FileRMAnalyser::GetChunkSize(velta::ByteReader& chunk, uint32_t& size) {
    const uint32_t value = chunk.be32(kChunkSizeOffset);
    if (!chunk.ok() || value == 0 || value == 0xFFFFFFFFu) return false;
    size = value;
    return true;
}

bool FileRMAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, ".RMF");
}

bool FileRMAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, ".RMF")) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileRMAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    velta::ByteReader header(reader.GetSpan(0));
    uint32_t size = 0;
    if (!GetChunkSize(header, size)) return false;
    uint64_t p = size;
    const uint64_t maxBytes = MaxRawFileBytes();
    for (uint64_t n = 0; n < kMaxChunks && p <= maxBytes; ++n) {
        if (n % kPumpEvery == 0) PumpOneWindowMessage();
        const std::span<const uint8_t> at = reader.GetSpan(p);
        if (at.empty()) break;
        velta::ByteReader chunk(at);
        // A chunk head cut by the end of what can be read: the file goes on past it.
        if (!chunk.has(0, kChunkSizeOffset + 4)) return false;
        if (!GetChunkSize(chunk, size) || !BytesMatchAnyIgnoringAsciiCase(at, 0, kTopLevelChunks)) break;
        p += size;
    }
    if (p < 1 || p > kLargestFile) return false;
    hit.size = p;
    return true;
}
