// tar: header block after header block, each followed by its data rounded up to 512 bytes, to the end-of-archive
// zero blocks or the first block that is neither a header nor zeros.
#include "FileTARAnalyser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr std::string_view kMagic = "ustar";
constexpr size_t kMagicOffset = 257, kSizeOffset = 124, kSizeChars = 12, kChecksumOffset = 148, kChecksumChars = 8;
constexpr size_t kTypeFlagOffset = 156;
constexpr uint8_t kBase256Positive = 0x80;
constexpr uint64_t kBlockBytes = 512;
// GNU sparse members: extension blocks of further map entries follow the header while the flag of the header (at
// 482), then of each extension block (at 504), is set; the size field counts only the data stored after them.
constexpr uint8_t kGnuSparseType = 'S';
constexpr size_t kSparseExtendedInHeader = 482, kSparseExtendedInExtension = 504;
// A pax extended header ('x') holds records "length keyword=value\n" for the next member; its "size" replaces that
// member's size field.
constexpr uint8_t kPaxHeaderType = 'x';
constexpr std::string_view kPaxSizeKeyword = "size";
constexpr size_t kPaxRecordView = 512;  // a record's length, keyword and a size value lie in its first bytes
constexpr uint64_t kEndBlocks = 2;
constexpr uint64_t kPumpEvery = 10;

// The size field as tar reads it. A first byte of 0x80 marks GNU's base-256 form, a big-endian number in the
// other eleven bytes, written for members of 8 GiB and more; any other first byte with bit 7 set (0xFF is a negative
// number) is no size, and tar rejects the header. Otherwise as the format's readers have always taken it: each
// character alone as a digit (anything else 0), the first eleven an octal number, a digit in the twelfth adding
// digit × 2^29; 32-bit arithmetic.
std::optional<uint64_t> EntrySize(velta::ByteReader& header) {
    const uint8_t lead = header.u8(kSizeOffset);
    if (lead == kBase256Positive) {
        uint64_t size = 0;
        for (size_t k = 1; k < kSizeChars; ++k) {
            if (size >> 56 != 0) return std::nullopt;
            size = size << 8 | header.u8(kSizeOffset + k);
        }
        return size;
    }
    if ((lead & 0x80) != 0) return std::nullopt;
    uint32_t size = 0;
    for (size_t k = 0; k < kSizeChars; ++k) {
        const uint8_t c = header.u8(kSizeOffset + k);
        const uint32_t digit = c >= '0' && c <= '9' ? c - '0' : 0;
        size += digit << ((30 - 3 * static_cast<int>(k)) & 31);
    }
    return size;
}

// The checksum field, octal with leading spaces or zeros, ended by a space or NUL; none when it holds no number.
std::optional<uint32_t> StoredChecksum(std::span<const uint8_t> header) {
    size_t k = 0;
    while (k < kChecksumChars && header[kChecksumOffset + k] == ' ') ++k;
    uint32_t value = 0;
    size_t digits = 0;
    for (; k < kChecksumChars; ++k, ++digits) {
        const uint8_t c = header[kChecksumOffset + k];
        if (c == ' ' || c == 0) break;
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 8 + (c - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}

struct BlockSums {
    uint32_t unsignedSum;
    int32_t signedSum;
};

// The sums of a block's bytes read unsigned and signed. Every header of an archive is summed, so where the
// processor has them, sums of absolute differences from zero add sixteen bytes at a time; a byte with its top bit
// flipped is its signed value plus 128.
BlockSums ByteSums(std::span<const uint8_t> block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i sums = zero, flipped = zero;
    for (size_t i = 0; i < kBlockBytes; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
        flipped = _mm_add_epi64(flipped, _mm_sad_epu8(_mm_xor_si128(bytes, flip), zero));
    }
    const auto total = [](__m128i v) { return static_cast<uint32_t>(_mm_cvtsi128_si64(v) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))); };
    return {total(sums), static_cast<int32_t>(total(flipped)) - 128 * static_cast<int32_t>(kBlockBytes)};
#else
    BlockSums s{0, 0};
    for (size_t i = 0; i < kBlockBytes; ++i) {
        s.unsignedSum += block[i];
        s.signedSum += static_cast<int8_t>(block[i]);
    }
    return s;
#endif
}

// A header block: its checksum, the sum of its bytes with the checksum field read as spaces, holds. Old writers
// summed signed bytes, so either sum counts.
bool IsHeaderBlock(std::span<const uint8_t> block) {
    const std::optional<uint32_t> stored = StoredChecksum(block);
    if (!stored) return false;
    // The whole block first, then the field's bytes swapped for spaces.
    auto [unsignedSum, signedSum] = ByteSums(block);
    for (size_t i = kChecksumOffset; i < kChecksumOffset + kChecksumChars; ++i) {
        unsignedSum += static_cast<uint32_t>(' ') - block[i];
        signedSum += ' ' - static_cast<int8_t>(block[i]);
    }
    return *stored == unsignedSum || static_cast<int32_t>(*stored) == signedSum;
}

bool IsZeroBlock(std::span<const uint8_t> block) {
    return std::all_of(block.begin(), block.begin() + kBlockBytes, [](uint8_t c) { return c == 0; });
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

struct PaxRecords {
    bool cut = false;  // what can be read ends inside them: the walk cannot go past them here
    std::optional<uint64_t> size;
};

// The value of the last "size" record among the pax records at [offset, offset + length), as tar applies them one
// by one: a record that does not parse ends the reading, those before it hold. No size when none was read.
PaxRecords PaxSize(SectorWindowReader& reader, uint64_t offset, uint64_t length) {
    std::optional<uint64_t> size;
    const uint64_t end = offset + length;
    while (offset < end) {
        const std::span<const uint8_t> delivered = reader.GetSpan(offset);
        const uint64_t view = std::min<uint64_t>(kPaxRecordView, end - offset);
        // Only the end of what can be read gives fewer bytes than a record view: the member after them is unreadable
        // there too, and a walk that goes on later reads the records again.
        if (delivered.size() < view) return {true, size};
        const std::span<const uint8_t> bytes = delivered.first(static_cast<size_t>(view));
        size_t k = 0;
        uint64_t recordLength = 0;
        while (k < bytes.size() && IsDigit(bytes[k]) && recordLength <= end - offset) {
            recordLength = recordLength * 10 + (bytes[k++] - '0');
        }
        if (k == 0 || k >= bytes.size() || bytes[k] != ' ' || recordLength <= k + 1 || recordLength > end - offset) {
            return {false, size};
        }
        const size_t keyword = ++k;
        while (k < bytes.size() && k < recordLength && bytes[k] != '=') ++k;
        if (k >= bytes.size() || k >= recordLength) return {false, size};
        const std::string_view name(reinterpret_cast<const char*>(bytes.data()) + keyword, k - keyword);
        if (name == kPaxSizeKeyword) {
            // The value runs to the record's closing newline; a size that is not a plain number is not taken.
            uint64_t value = 0;
            size_t v = k + 1;
            bool number = v + 1 < recordLength && recordLength <= bytes.size() && bytes[recordLength - 1] == '\n';
            for (; number && v + 1 < recordLength; ++v) {
                number = IsDigit(bytes[v]) && value <= (UINT64_MAX - 9) / 10;
                if (number) value = value * 10 + (bytes[v] - '0');
            }
            if (number) size = value;
        }
        offset += recordLength;
    }
    return {false, size};
}

}  // namespace

bool FileTARAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kMagicOffset, kMagic)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileTARAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    RawLengthWalk walk;
    return WalkLength(hit, device, walk) == RawWalkOutcome::Measured;
}

// The walk stands at a header or end block: state[0] holds the end blocks seen (bit 0) and whether a pax size
// waits for the member (bit 1), state[1] that size. Bytes that end inside a member leave the walk at its header.
RawWalkOutcome FileTARAnalyser::WalkLength(CRawFileInfo& hit, IStorageDevice* device, RawLengthWalk& walk) {
    const uint64_t maxBytes = MaxRawFileBytes();
    // The reader starts where the walk goes on: on the scan's ring its windows then lie where the ring holds bytes.
    const uint64_t base = walk.at / kBlockBytes * kBlockBytes;
    if (base != walk.at) return RawWalkOutcome::NoLength;
    SectorWindowReader reader(device, hit.startSector + base / kSectorSize);
    // A 64-bit position that only grows: an entry size of -512 mod 2^32 cannot bring the walk back.
    uint64_t pos = walk.at;
    uint64_t zeroBlocks = walk.state[0] & 1;
    // From the pax header just walked, for the member after it.
    bool paxPending = (walk.state[0] & 2) != 0;
    uint64_t paxSize = walk.state[1];
    const auto outOfBytes = [&] {
        walk.at = pos;
        walk.state[0] = zeroBlocks | (paxPending ? 2 : 0);
        walk.state[1] = paxPending ? paxSize : 0;
        return RawWalkOutcome::OutOfBytes;
    };
    for (uint64_t step = 0; zeroBlocks < kEndBlocks; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> block = reader.GetAt(pos - base);
        if (!block) {
            // The device ends after the first end block: the archive is whole. Any other end of what can be read
            // (the scan's ring, damage) before the archive's end gives no length here: a cut archive is not kept.
            if (zeroBlocks == 1 && reader.PastDeviceEnd(pos - base)) break;
            return outOfBytes();
        }
        const std::span<const uint8_t> bytes = block->span();
        if (zeroBlocks == 1 || IsZeroBlock(bytes)) {
            if (!IsZeroBlock(bytes)) break;
            ++zeroBlocks;
            pos += kBlockBytes;
            continue;
        }
        if (!IsHeaderBlock(bytes)) {
            if (pos == 0) return RawWalkOutcome::NoLength;
            break;
        }
        const uint8_t type = block->u8(kTypeFlagOffset);
        const bool sparseExtended = type == kGnuSparseType && block->u8(kSparseExtendedInHeader) != 0;
        const std::optional<uint64_t> size = paxPending ? std::optional<uint64_t>(paxSize) : EntrySize(*block);
        if (!size) {
            if (pos == 0) return RawWalkOutcome::NoLength;
            break;
        }
        if (*size > maxBytes) return RawWalkOutcome::NoLength;
        uint64_t next = pos + kBlockBytes;
        for (bool extended = sparseExtended; extended; ++step) {
            if (step % kPumpEvery == 0) PumpOneWindowMessage();
            const std::optional<velta::ByteReader> extension = reader.GetAt(next - base);
            if (!extension) return outOfBytes();
            extended = extension->span()[kSparseExtendedInExtension] != 0;
            next += kBlockBytes;
            if (next > maxBytes) return RawWalkOutcome::NoLength;
        }
        std::optional<uint64_t> nextPaxSize;
        if (type == kPaxHeaderType) {
            const PaxRecords records = PaxSize(reader, next - base, *size);
            if (records.cut) return outOfBytes();
            nextPaxSize = records.size;
        }
        paxPending = nextPaxSize.has_value();
        paxSize = nextPaxSize.value_or(0);
        pos = next + (*size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        if (pos > maxBytes) return RawWalkOutcome::NoLength;
    }
    if (pos > maxBytes) return RawWalkOutcome::NoLength;
    hit.size = pos;
    return RawWalkOutcome::Measured;
}
