// SWF: the version and the movie header are checked; an uncompressed file is its header's file length long, a
// compressed one (whose file length is that of the uncompressed movie) ends where its zlib stream does.
#include "FileSWFAnalyser.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/ByteReader.h"
#include "raw/DeflateWalk.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kVersionOffset = 3;
constexpr size_t kFileLengthOffset = 4;
constexpr size_t kBodyOffset = 8;  // the compressed form's zlib stream starts here
constexpr uint8_t kSmallestVersion = 1, kLargestVersion = 60;
// The frame rectangle: a 5-bit field width, then Xmin, Xmax, Ymin, Ymax as signed fields of that width, in twips.
constexpr unsigned kRectWidthBits = 5;
constexpr int64_t kLargestStageTwips = 16384 * 20;  // 16384 pixels of 20 twips, twice the largest stage
constexpr size_t kFrameRateAndCountBytes = 4;
// A tag header: code and length in 16 bits, a length of 3F saying that a 32-bit length follows.
constexpr unsigned kTagCodeShift = 6;
constexpr uint16_t kTagShortLengthMask = 0x3F;
constexpr uint16_t kLargestTagCode = 100;  // the codes the format defines end in the nineties
constexpr size_t kTagHeaderBytes = 2, kLongTagHeaderBytes = 6;
// zlib: CMF (method 8, window up to 32 KiB), FLG (check bits, no preset dictionary), then raw deflate and an
// Adler-32 of the movie.
constexpr uint8_t kZlibDeflate = 8, kZlibLargestWindowInfo = 7, kZlibPresetDictionary = 0x20;
constexpr uint64_t kZlibHeaderBytes = 2, kZlibTrailerBytes = 4;
// Enough of the movie for its header and first tag header: the widest rectangle is 17 bytes.
constexpr size_t kInflatedHeaderBytes = 64;

// Reads the rectangle's bit fields, most significant bit first.
class BitFields {
public:
    explicit BitFields(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    std::optional<uint32_t> Unsigned(unsigned bits) {
        uint32_t value = 0;
        for (unsigned i = 0; i < bits; ++i, ++m_bit) {
            if (m_bit / 8 >= m_bytes.size()) return std::nullopt;
            value = value << 1 | ((m_bytes[m_bit / 8] >> (7 - m_bit % 8)) & 1u);
        }
        return value;
    }
    std::optional<int64_t> Signed(unsigned bits) {
        const std::optional<uint32_t> raw = Unsigned(bits);
        if (!raw) return std::nullopt;
        if (bits == 0) return 0;
        const int64_t value = *raw;
        return (value >> (bits - 1)) & 1 ? value - (int64_t{1} << bits) : value;
    }
    size_t BytesUsed() const { return (m_bit + 7) / 8; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_bit = 0;
};

bool IsSaneExtent(std::optional<int64_t> from, std::optional<int64_t> to) {
    return from && to && *from < *to && *to - *from <= kLargestStageTwips && *from >= -kLargestStageTwips &&
           *from <= kLargestStageTwips;
}

bool IsZlibHeader(uint8_t cmf, uint8_t flg) {
    return (cmf & 0x0F) == kZlibDeflate && (cmf >> 4) <= kZlibLargestWindowInfo && (flg & kZlibPresetDictionary) == 0 &&
           (uint32_t{cmf} << 8 | flg) % 31 == 0;
}

// The first bytes of the compressed movie, inflated from what the sector holds of its stream.
std::optional<std::array<uint8_t, kInflatedHeaderBytes>> InflateMovieHeader(std::span<const uint8_t> stream,
                                                                            size_t& produced) {
    std::array<uint8_t, kInflatedHeaderBytes> out{};
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return std::nullopt;
    return out;
}

}  // namespace

bool FileSWFAnalyser::IsMovieHeader(std::span<const uint8_t> body, uint32_t fileLength) {
    if (body.empty()) return false;
    BitFields rect(body);
    const std::optional<uint32_t> bits = rect.Unsigned(kRectWidthBits);
    if (!bits) return false;
    const std::optional<int64_t> xMin = rect.Signed(*bits), xMax = rect.Signed(*bits);
    const std::optional<int64_t> yMin = rect.Signed(*bits), yMax = rect.Signed(*bits);
    if (!IsSaneExtent(xMin, xMax) || !IsSaneExtent(yMin, yMax)) return false;
    const size_t tag = rect.BytesUsed() + kFrameRateAndCountBytes;
    velta::ByteReader r(body);
    const uint16_t codeAndLength = r.le16(tag);
    uint64_t tagEnd = kBodyOffset + tag + kTagHeaderBytes + (codeAndLength & kTagShortLengthMask);
    if ((codeAndLength & kTagShortLengthMask) == kTagShortLengthMask) {
        tagEnd = kBodyOffset + tag + kLongTagHeaderBytes + uint64_t{r.le32(tag + kTagHeaderBytes)};
    }
    return r.ok() && (codeAndLength >> kTagCodeShift) <= kLargestTagCode && tagEnd <= fileLength;
}

bool FileSWFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    const bool plain = BytesMatchExactly(sector, 0, "FWS");
    if (!plain && !BytesMatchExactly(sector, 0, "CWS")) return false;
    const uint8_t version = sector[kVersionOffset];
    if (version < kSmallestVersion || version > kLargestVersion) return false;
    velta::ByteReader r(sector);
    const uint32_t fileLength = r.le32(kFileLengthOffset);
    if (plain) {
        if (!IsMovieHeader(sector.subspan(kBodyOffset), fileLength)) return false;
        hit.typeCode = typeCode;
        hit.size = fileLength;
        return true;
    }
    if (!IsZlibHeader(sector[kBodyOffset], sector[kBodyOffset + 1])) return false;
    size_t produced = 0;
    const auto movie = InflateMovieHeader(sector.subspan(kBodyOffset), produced);
    if (!movie || !IsMovieHeader(std::span<const uint8_t>(movie->data(), produced), fileLength)) return false;
    hit.typeCode = typeCode;
    return true;
}

// The stream inflates to the movie after the 8-byte header, so to no more than the file length says; it is never
// much longer than that, deflate's stored blocks adding a few bytes in 64 KiB.
bool FileSWFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> h = reader.GetAt(0);
    if (!h || !BytesMatchExactly(h->span(), 0, "CWS")) return false;
    const uint32_t fileLength = h->le32(kFileLengthOffset);
    if (fileLength <= kBodyOffset) return false;
    const uint64_t movieBytes = fileLength - kBodyOffset;
    uint64_t budget = std::min(movieBytes, kInflateBudget);
    const uint64_t limit = kBodyOffset + kZlibHeaderBytes + movieBytes + movieBytes / 1024 + 1024;
    const InflatedStream stream = InflateFrom(reader, kBodyOffset + kZlibHeaderBytes, limit, budget);
    if (stream.status != InflatedStream::Status::Ended) return false;
    // The Adler-32 after the stream must be there too: cut by the end of what was delivered, no length.
    if (reader.GetSpan(stream.end).size() < kZlibTrailerBytes) return false;
    hit.size = stream.end + kZlibTrailerBytes;
    return true;
}
