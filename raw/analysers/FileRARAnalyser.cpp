// RAR 1.5 to 4.x: the marker block, the archive header, then block after block up to the end-of-archive block.
#include "FileRARAnalyser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/CheckedMath.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
// The usual end-of-archive block; its header size of 7 is too short for the block table.
constexpr uint8_t kEndBlock[7] = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
constexpr size_t kMarkerBytes = sizeof kMarker;
constexpr size_t kBlockView = 512;  // every field of a block header lies in its first 40 bytes
constexpr uint64_t kWalkLimit = 0x200000000ull;  // 8 GiB
constexpr uint64_t kPumpEvery = 10;

std::span<const uint8_t> BlockAt(velta::ByteReader& r, size_t offset) {
    const std::span<const uint8_t> all = r.span();
    if (offset >= all.size()) return {};
    return all.subspan(offset, std::min(kBlockView, all.size() - offset));
}

bool BlockLength(std::span<const uint8_t> block, uint64_t& length) {
    uint32_t low = 0, high = 0;
    if (!GetRarBlockLength(block, low, high)) return false;
    length = uint64_t{high} << 32 | low;
    return true;
}

}  // namespace

bool FileRARAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kMarker, kMarkerBytes) == 0;
}

bool FileRARAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kMarker, kMarkerBytes) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileRARAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> p = reader.GetAt(0);
    if (!p) return false;
    uint64_t length = 0;
    if (!BlockLength(BlockAt(*p, kMarkerBytes), length)) return false;
    uint64_t pos = kMarkerBytes + length;
    std::optional<velta::ByteReader> e = reader.GetAt(pos);
    if (!e) return false;
    for (uint64_t step = 0;; ++step) {
        if (!BlockLength(BlockAt(*e, 0), length)) {
            if (BytesMatchExactly(e->span(), 0, std::string_view(reinterpret_cast<const char*>(kEndBlock), sizeof kEndBlock))) {
                pos += sizeof kEndBlock;
            }
            hit.size = pos;
            return true;
        }
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        // A packed size near 2^64 would bring the walk back to where it was.
        const std::optional<uint64_t> next = velta::CheckedAdd(pos, length);
        if (!next || *next > kWalkLimit) return false;
        pos = *next;
        e = reader.GetAt(pos);
        if (!e) return false;
    }
}
