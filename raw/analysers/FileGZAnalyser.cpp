// gzip: the RFC 1952 header fields, then the deflate stream inflated to its end and the trailer checked.
#include "FileGZAnalyser.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSignature[3] = {0x1F, 0x8B, 0x08};
constexpr size_t kFlagsOffset = 3;
constexpr uint64_t kFixedHeaderBytes = 10;
constexpr uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr uint64_t kTrailerBytes = 8;  // CRC-32 and the length mod 2^32 of the data
constexpr uint64_t kGiveUpOffset = 0x3200000;  // 50 MiB
// Deflate reaches about 1032:1, so 50 MiB of input could mean some 50 GB of inflate work for one hit. Twenty times
// the input (1000 MiB, twice the default largest carved file) is more than ordinary data reach over a whole member;
// a member that inflates past it is left without a length.
constexpr uint64_t kInflateBudget = 20 * kGiveUpOffset;
constexpr uint64_t kPumpEvery = 10;
constexpr size_t kInflateChunk = 64 * 1024;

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

struct InflateStream {
    z_stream z{};
    bool open = false;
    InflateStream() { open = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

// The offset just past the deflate stream that starts at pos, with the data's CRC-32 and length; none when the
// stream is damaged, cut by the end of what can be read, longer than the give-up offset allows, or inflates past
// the budget.
struct Inflated {
    uint64_t end;
    uint32_t crc;
    uint32_t length;
};
std::optional<Inflated> InflateFrom(SectorWindowReader& reader, uint64_t pos) {
    InflateStream stream;
    if (!stream.open) return std::nullopt;
    auto out = std::make_unique<std::array<uint8_t, kInflateChunk>>();
    uLong crc = crc32(0, Z_NULL, 0);
    uint32_t length = 0;
    uint64_t inflated = 0;
    for (uint64_t step = 0;; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        if (pos >= kGiveUpOffset) return std::nullopt;
        const std::span<const uint8_t> in = reader.GetSpan(pos);
        if (in.empty()) return std::nullopt;
        const uint64_t windowLeft = kRawWindowBytes - pos % kRawWindowBytes;
        const uint64_t n = std::min<uint64_t>({in.size(), windowLeft, kGiveUpOffset - pos});
        stream.z.next_in = const_cast<Bytef*>(in.data());
        stream.z.avail_in = static_cast<uInt>(n);
        int status = Z_OK;
        // Inflate all of this stretch, and what zlib still holds of it, before the window moves on.
        while (status != Z_STREAM_END) {
            stream.z.next_out = out->data();
            stream.z.avail_out = static_cast<uInt>(out->size());
            status = inflate(&stream.z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) break;  // wants more input
            if (status != Z_OK && status != Z_STREAM_END) return std::nullopt;
            const size_t produced = out->size() - stream.z.avail_out;
            crc = crc32(crc, out->data(), static_cast<uInt>(produced));
            length += static_cast<uint32_t>(produced);
            inflated += produced;
            if (inflated > kInflateBudget) return std::nullopt;
            if (stream.z.avail_in == 0 && stream.z.avail_out != 0) break;
        }
        pos += n - stream.z.avail_in;
        if (status == Z_STREAM_END) return Inflated{pos, static_cast<uint32_t>(crc), length};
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

    const std::optional<Inflated> data = InflateFrom(reader, pos);
    if (!data) return false;
    std::optional<velta::ByteReader> trailer = reader.GetAt(data->end);
    if (!trailer) return false;
    const uint32_t storedCrc = trailer->le32(0), storedLength = trailer->le32(4);
    // The trailer may straddle the end of what was delivered: those bytes read as zeros and fail the check.
    if (reader.GetSpan(data->end).size() < kTrailerBytes) return false;
    if (storedCrc != data->crc || storedLength != data->length) return false;
    hit.size = data->end + kTrailerBytes;
    return true;
}
