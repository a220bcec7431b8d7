// APE: the descriptor's lengths (descriptor, header, seek table, header data, frame data, terminating data) and an
// APE tag after them, found by its "APETAGEX" header or footer within 512 bytes.
#include "FileAPEAnalyser.h"

#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "raw/SectorWindowReader.h"

namespace {

// Recognition and measuring are separate: Identify tests the first sector and sets only the type,
// while DetermineLength reads the header again from the device at hit.startSector. The
// descriptor's lengths give the end of the audio, and a tag found from there on adds its own size.
// A refusal leaves hit.size as it was.
constexpr size_t kVersionOffset = 4;
constexpr uint16_t kFirstDescriptorVersion = 3980;
constexpr size_t kDescriptorBytesOffset = 8, kHeaderBytesOffset = 12, kSeekTableBytesOffset = 16,
                 kHeaderDataBytesOffset = 20, kFrameDataLowOffset = 24, kFrameDataHighOffset = 28,
                 kTerminatingBytesOffset = 32;
constexpr uint32_t kTagSearchReach = 512;
constexpr size_t kTagVersionOffset = 8, kTagSizeOffset = 12;
constexpr uint32_t kTagVersion1 = 1000, kTagVersion2 = 2000;
constexpr uint64_t kTagHeaderBytes = 32;
constexpr uint64_t kLargestFile = 8589934591ull;  // 8 GiB - 1

}  // namespace

bool FileAPEAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "MAC ");
}

bool FileAPEAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "MAC ")) return false;
    velta::ByteReader r(sector);
    if (r.le16(kVersionOffset) < kFirstDescriptorVersion) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileAPEAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    velta::ByteReader d(reader.GetSpan(0));
    if (d.le16(kVersionOffset) < kFirstDescriptorVersion) return false;
    // The first four lengths add up in 32 bits, as the format's own reader adds them.
    const uint32_t headers = d.le32(kDescriptorBytesOffset) + d.le32(kHeaderBytesOffset) +
                             d.le32(kSeekTableBytesOffset) + d.le32(kHeaderDataBytesOffset);
    const uint64_t frameData = uint64_t{d.le32(kFrameDataHighOffset)} << 32 | d.le32(kFrameDataLowOffset);
    const uint32_t terminating = d.le32(kTerminatingBytesOffset);
    if (!d.ok()) return false;
    // Two 32-bit values cannot overflow 64 bits, but frameData may hold any 64-bit value, so its
    // addition is the checked one.
    const std::optional<uint64_t> sum = velta::CheckedAdd(uint64_t{headers} + terminating, frameData);
    if (!sum || *sum > kLargestFile) return false;
    uint64_t total = *sum;

    // t is not added to the total, because the tag size already counts the items and the footer: a
    // version 1 tag of 100 bytes shows its footer at t = 68 and adds 100. A version 2 size leaves
    // out the 32-byte header, so 100 adds 132.
    for (uint32_t t = 0; t < kTagSearchReach; ++t) {
        const std::optional<velta::ByteReader> at = reader.GetAt(total + t);
        // A position that cannot be read ends the search, not the measuring: the descriptor's sum
        // still stands.
        if (!at) break;
        velta::ByteReader tag = *at;
        if (!BytesMatchExactly(tag.span(), 0, "APETAGEX")) continue;
        const uint32_t version = tag.le32(kTagVersionOffset);
        const uint64_t tagSize = tag.le32(kTagSizeOffset);
        if (version == kTagVersion1) total += tagSize;
        else if (version == kTagVersion2) total += tagSize + kTagHeaderBytes;
        break;
    }
    // The tag may have carried the total past the limit.
    if (total < 1 || total > kLargestFile) return false;
    hit.size = total;
    return true;
}
