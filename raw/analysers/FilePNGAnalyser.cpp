// PNG: from the IHDR chunk on, chunk by chunk to the end of IEND; a damaged length after the image data cuts there.
#include "FilePNGAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);
constexpr size_t kFirstChunkLength = 8, kFirstChunkType = 12, kWidth = 16, kHeight = 20;
constexpr uint64_t kChunkOverhead = 12;  // length, type and CRC
constexpr uint64_t kLargestFile = 20971520;  // 20 MiB: every position and chunk length stays below it
constexpr uint32_t kPumpEvery = 10;

// The type follows the chunk's four length bytes, hence offset 4.
bool ChunkTypeIs(velta::ByteReader& chunk, std::string_view type) { return BytesMatchExactly(chunk.span(), 4, type); }

}  // namespace

bool FilePNGAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, kPngSignature);
}

bool FilePNGAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kPngSignature)) return false;
    hit.typeCode = typeCode;
    return true;
}

// Only lengths and types steer the walk; CRCs are stepped over unchecked. hit.size is written only
// when the result is true.
bool FilePNGAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head || !BytesMatchExactly(head->span(), kFirstChunkType, "IHDR")) return false;
    // The signed view refuses zero and any side of 0x80000000 or more.
    if (static_cast<int32_t>(head->be32(kWidth)) <= 0 || static_cast<int32_t>(head->be32(kHeight)) <= 0) return false;
    const uint64_t cap = std::min(kLargestFile, MaxRawFileBytes());
    // Offset of the second chunk: an IHDR length of 13 gives 13 + 8 + 12 = 33. Widened first, so a
    // huge length cannot wrap and is refused by the cap test.
    uint64_t p = uint64_t{head->be32(kFirstChunkLength)} + 8 + kChunkOverhead;
    bool seenImageData = false;
    for (uint32_t chunks = 0;; ++chunks) {
        if (chunks % kPumpEvery == 0) PumpOneWindowMessage();
        if (p > cap) return false;
        std::optional<velta::ByteReader> chunk = reader.GetAt(p);
        if (!chunk) return false;
        const uint32_t length = chunk->be32(0);
        // The cut falls at this chunk's start, leaving it out. An IDAT counts as seen only once
        // its own length has passed this test.
        if (length > cap) {
            if (!seenImageData) return false;
            hit.size = p;
            return true;
        }
        if (ChunkTypeIs(*chunk, "IDAT")) seenImageData = true;
        p += length + kChunkOverhead;
        // Tested after p moved on, so IEND itself is counted: at 1000 with length 0, the size is
        // 1012.
        if (ChunkTypeIs(*chunk, "IEND")) break;
    }
    // The break skips the loop's cap test, so the final p needs its own.
    if (p > cap || !WindowHoldsLength(reader, p)) return false;
    hit.size = p;
    return true;
}
