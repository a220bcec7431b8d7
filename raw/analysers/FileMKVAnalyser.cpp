// Matroska: the Segment that follows the EBML header carries the size of the rest of the file.
#include "FileMKVAnalyser.h"

#include "platform/ByteReader.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSegmentId[4] = {0x18, 0x53, 0x80, 0x67};
constexpr size_t kSegmentSearchFirst = 4, kSegmentSearchLast = 511;
constexpr uint64_t kSmallestEnd = 20;
constexpr uint64_t kLargestEndOfMidSizes = 53687091199ull;  // 50 GiB - 1, for sizes of 5 to 7 bytes
constexpr uint64_t kLargestEndOfFullSize = 8589934591ull;   // 8 GiB - 1, for 8-byte sizes

}  // namespace

bool FileMKVAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsMkvStart(sector);
}

bool FileMKVAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsMkvStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMKVAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    const std::span<const uint8_t> bytes = head->span();
    const std::string_view segmentId(reinterpret_cast<const char*>(kSegmentId), sizeof kSegmentId);
    size_t at = kSegmentSearchFirst;
    while (at <= kSegmentSearchLast && !BytesMatchExactly(bytes, at, segmentId)) ++at;
    if (at > kSegmentSearchLast) return false;
    const uint64_t e = at + sizeof kSegmentId;

    // The EBML variable-length size: its length is the position of the first set bit of its first byte.
    velta::ByteReader r = *head;
    const uint8_t first = r.u8(e);
    if (first == 0) return false;
    const unsigned length = static_cast<unsigned>(__builtin_clz(first)) - 23;  // 1 for 80-FF, ..., 8 for 01
    uint64_t value = first & (0xFFu >> length);
    for (unsigned i = 1; i < length; ++i) value = value << 8 | r.u8(e + i);
    if (!r.ok()) return false;

    const uint64_t end = e + length + value;
    if (end < kSmallestEnd + length) return false;
    if (length >= 5 && length <= 7 && end > kLargestEndOfMidSizes) return false;
    if (length == 8 && end > kLargestEndOfFullSize) return false;
    hit.size = end;
    return true;
}
