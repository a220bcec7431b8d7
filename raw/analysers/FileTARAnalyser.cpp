// tar: header block after header block, each followed by its data rounded up to 512 bytes, to the end-of-archive
// zero blocks or the first block that is neither a header nor zeros.
#include "FileTARAnalyser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kMagic = "ustar";
constexpr size_t kMagicOffset = 257, kSizeOffset = 124, kSizeChars = 12, kChecksumOffset = 148, kChecksumChars = 8;
constexpr uint64_t kBlockBytes = 512;
constexpr uint64_t kEndBlocks = 2;
constexpr uint64_t kPumpEvery = 10;

// The size field as the format's readers have always taken it: each character alone as a digit (anything else 0),
// the first eleven an octal number, a digit in the twelfth adding digit × 2^29; 32-bit arithmetic.
uint32_t EntrySize(velta::ByteReader& header) {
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

// A header block: its checksum, the sum of its bytes with the checksum field read as spaces, holds. Old writers
// summed signed bytes, so either sum counts.
bool IsHeaderBlock(std::span<const uint8_t> block) {
    const std::optional<uint32_t> stored = StoredChecksum(block);
    if (!stored) return false;
    uint32_t unsignedSum = 0;
    int32_t signedSum = 0;
    for (size_t i = 0; i < kBlockBytes; ++i) {
        const bool inField = i >= kChecksumOffset && i < kChecksumOffset + kChecksumChars;
        const uint8_t c = inField ? ' ' : block[i];
        unsignedSum += c;
        signedSum += static_cast<int8_t>(c);
    }
    return *stored == unsignedSum || static_cast<int32_t>(*stored) == signedSum;
}

bool IsZeroBlock(std::span<const uint8_t> block) {
    return std::all_of(block.begin(), block.begin() + kBlockBytes, [](uint8_t c) { return c == 0; });
}

}  // namespace

bool FileTARAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kMagicOffset, kMagic)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileTARAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t maxBytes = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    // A 64-bit position that only grows: an entry size of -512 mod 2^32 cannot bring the walk back.
    uint64_t pos = 0;
    uint64_t zeroBlocks = 0;
    for (uint64_t step = 0; zeroBlocks < kEndBlocks; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> block = reader.GetAt(pos);
        if (!block) {
            // The device ends after the first end block: the archive is whole. Any other end of what can be read
            // (the scan's ring, damage) before the archive's end gives no length: a cut archive is not kept.
            if (zeroBlocks == 1 && reader.PastDeviceEnd(pos)) break;
            return false;
        }
        const std::span<const uint8_t> bytes = block->span();
        if (zeroBlocks == 1 || IsZeroBlock(bytes)) {
            if (!IsZeroBlock(bytes)) break;
            ++zeroBlocks;
            pos += kBlockBytes;
            continue;
        }
        if (!IsHeaderBlock(bytes)) {
            if (pos == 0) return false;
            break;
        }
        pos += kBlockBytes;
        const uint64_t size = EntrySize(*block);
        pos += (size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        if (pos > maxBytes) return false;
    }
    if (pos > maxBytes) return false;
    hit.size = pos;
    return true;
}
