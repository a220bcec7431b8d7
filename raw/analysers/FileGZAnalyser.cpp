// gzip: the RFC 1952 header fields, then the deflate stream inflated to its end and the trailer checked.
#include "FileGZAnalyser.h"

#include <cstring>
#include <optional>
#include <span>

#include "raw/AnalyserTools.h"
#include "raw/DeflateWalk.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSignature[3] = {0x1F, 0x8B, 0x08};
constexpr size_t kFlagsOffset = 3;
constexpr uint64_t kFixedHeaderBytes = 10;
constexpr uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr uint64_t kTrailerBytes = 8;  // CRC-32 and the length mod 2^32 of the data
constexpr uint64_t kGiveUpOffset = 0x3200000;  // 50 MiB
constexpr uint64_t kPumpEvery = 10;

// Steps over a zero-terminated field from pos; none when it is cut or runs past the give-up offset.
std::optional<uint64_t> SkipText(SectorWindowReader& reader, uint64_t pos) {
    for (uint64_t step = 0;; ++step, ++pos) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        if (pos > kGiveUpOffset) return std::nullopt;
        const std::span<const uint8_t> at = reader.GetSpan(pos);
        if (at.empty()) return std::nullopt;
        if (at[0] == 0) return pos + 1;
    }
}

}  // namespace

bool FileGZAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kSignature, sizeof kSignature) == 0;
}

bool FileGZAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kSignature, sizeof kSignature) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileGZAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> h = reader.GetAt(0);
    if (!h || !IsGzipHeader(h->span()) || !reader.GetAt(kFixedHeaderBytes)) return false;
    const uint8_t flags = h->u8(kFlagsOffset);
    uint64_t pos = kFixedHeaderBytes;
    if ((flags & kFlagExtra) != 0) pos = 12 + uint64_t{h->le16(kFixedHeaderBytes)};
    for (uint8_t textFlag : {kFlagName, kFlagComment}) {
        if ((flags & textFlag) == 0) continue;
        const std::optional<uint64_t> after = SkipText(reader, pos);
        if (!after) return false;
        pos = *after;
    }
    if ((flags & kFlagHeaderCrc) != 0) pos += 2;

    // The stream ends where zlib says; damaged, cut by the end of what can be read, longer than the give-up offset
    // allows or inflating past the budget, it gives no length.
    uint64_t budget = kInflateBudget;
    const InflatedStream data = InflateFrom(reader, pos, kGiveUpOffset, budget);
    if (data.status != InflatedStream::Status::Ended) return false;
    std::optional<velta::ByteReader> trailer = reader.GetAt(data.end);
    if (!trailer) return false;
    const uint32_t storedCrc = trailer->le32(0), storedLength = trailer->le32(4);
    // The trailer may straddle the end of what was delivered: those bytes read as zeros and fail the check.
    if (reader.GetSpan(data.end).size() < kTrailerBytes) return false;
    if (storedCrc != data.crc || storedLength != static_cast<uint32_t>(data.length)) return false;
    hit.size = data.end + kTrailerBytes;
    return true;
}
