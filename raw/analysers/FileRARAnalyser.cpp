// RAR archives: the marker of the 1.5 to 4.x format or of the 5.0 format, then block after block up to the
// end-of-archive block.
#include "FileRARAnalyser.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/CheckedMath.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kMarker4[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kMarker5[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
constexpr size_t kBlockView = 512;  // every field of a RAR 4 block header lies in its first 40 bytes
constexpr uint8_t kRar4EndBlockType = 0x7B;
constexpr size_t kRar4TypeOffset = 2;
constexpr size_t kRar4HeaderSizeOffset = 5;
constexpr uint64_t kWalkLimit = 0x200000000ull;  // 8 GiB
constexpr uint64_t kPumpEvery = 10;

// RAR 5 headers: CRC32 of everything after it, the header size (a vint), then type, flags and the sizes the
// flags announce (all vints); the data area follows the header.
constexpr size_t kRar5CrcBytes = 4;
constexpr uint64_t kRar5MaxHeaderSize = 0x200000;  // the format caps a header at 2 MiB
constexpr size_t kVintMaxBytes = 10;
constexpr uint64_t kRar5HasExtra = 0x0001, kRar5HasData = 0x0002;
constexpr uint64_t kRar5MainHeader = 1, kRar5EncryptionHeader = 4, kRar5EndHeader = 5;

enum class RarFormat { None, Rar4, Rar5 };

// The one test of a RAR start, for the carving and for the header check of a deleted file alike.
RarFormat MarkerFormat(std::span<const uint8_t> bytes) {
    const auto starts = [&](const uint8_t* marker, size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), marker, length) == 0;
    };
    if (starts(kMarker4, sizeof kMarker4)) return RarFormat::Rar4;
    if (starts(kMarker5, sizeof kMarker5)) return RarFormat::Rar5;
    return RarFormat::None;
}

std::span<const uint8_t> BlockAt(velta::ByteReader& r, size_t offset) {
    const std::span<const uint8_t> all = r.span();
    if (offset >= all.size()) return {};
    return all.subspan(offset, std::min(kBlockView, all.size() - offset));
}

// A header longer than the view (a long name) is copied whole, across windows, so that its CRC can be checked;
// where its bytes cannot be read the copy holds what could be.
std::span<const uint8_t> WholeHeader(SectorWindowReader& reader, uint64_t pos, std::span<const uint8_t> view,
                                     std::vector<uint8_t>& copy) {
    if (view.size() < kRar4HeaderSizeOffset + 2) return view;
    const size_t headerSize = view[kRar4HeaderSizeOffset] | size_t{view[kRar4HeaderSizeOffset + 1]} << 8;
    if (headerSize <= view.size()) return view;
    copy.assign(view.begin(), view.end());  // before the reader loads another window over the view
    while (copy.size() < headerSize) {
        const std::span<const uint8_t> bytes = reader.GetSpan(pos + copy.size());
        if (bytes.empty()) break;
        copy.insert(copy.end(), bytes.begin(), bytes.begin() + std::min(bytes.size(), headerSize - copy.size()));
    }
    return copy;
}

bool BlockLength(std::span<const uint8_t> block, uint64_t& length) {
    uint32_t low = 0, high = 0;
    if (!GetRarBlockLength(block, low, high)) return false;
    length = uint64_t{high} << 32 | low;
    return true;
}

bool Rar4Length(SectorWindowReader& reader, uint64_t& size) {
    std::optional<velta::ByteReader> p = reader.GetAt(0);
    if (!p) return false;
    uint64_t length = 0;
    if (!BlockLength(BlockAt(*p, sizeof kMarker4), length)) return false;
    uint64_t pos = sizeof kMarker4 + length;
    std::optional<velta::ByteReader> e = reader.GetAt(pos);
    if (!e) return false;
    std::vector<uint8_t> copy;
    for (uint64_t step = 0;; ++step) {
        const std::span<const uint8_t> block = WholeHeader(reader, pos, BlockAt(*e, 0), copy);
        if (!BlockLength(block, length)) {
            size = pos;
            return true;
        }
        // The end-of-archive block is its header long; the u32 some writers put at 7 is a CRC of the data.
        if (block[kRar4TypeOffset] == kRar4EndBlockType) {
            size = pos + length;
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

// A variable-length integer: 7 bits a byte, low bits first, the top bit set on every byte but the last.
std::optional<uint64_t> ReadVint(std::span<const uint8_t> bytes, size_t& at) {
    uint64_t value = 0;
    for (size_t k = 0; k < kVintMaxBytes && at < bytes.size(); ++k) {
        const uint8_t b = bytes[at++];
        const uint64_t part = b & 0x7F;
        if (k == kVintMaxBytes - 1 && part > 1) return std::nullopt;  // past 64 bits
        value |= part << (7 * k);
        if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
}

struct Rar5Block {
    uint64_t type = 0;
    uint64_t length = 0;  // CRC, size field, header and data area
};

// The fields of the header at pos, which lie in its first bytes, and its whole length; none for a header whose
// fields do not hold together.
std::optional<Rar5Block> Rar5BlockFields(std::span<const uint8_t> view, size_t& headerStart, uint64_t& headerSize) {
    size_t at = kRar5CrcBytes;
    const std::optional<uint64_t> size = ReadVint(view, at);
    if (!size || *size == 0 || *size > kRar5MaxHeaderSize) return std::nullopt;
    headerStart = at;
    headerSize = *size;
    const std::optional<uint64_t> type = ReadVint(view, at);
    const std::optional<uint64_t> flags = ReadVint(view, at);
    if (!type || !flags) return std::nullopt;
    uint64_t extraSize = 0, dataSize = 0;
    if ((*flags & kRar5HasExtra) != 0) {
        const std::optional<uint64_t> v = ReadVint(view, at);
        if (!v) return std::nullopt;
        extraSize = *v;
    }
    if ((*flags & kRar5HasData) != 0) {
        const std::optional<uint64_t> v = ReadVint(view, at);
        if (!v) return std::nullopt;
        dataSize = *v;
    }
    // The fields read so far, and the extra area at the header's end, lie inside the header.
    if (at - headerStart > headerSize || extraSize > headerSize - (at - headerStart)) return std::nullopt;
    const std::optional<uint64_t> length = velta::CheckedAdd(headerStart + headerSize, dataSize);
    if (!length) return std::nullopt;
    return Rar5Block{*type, *length};
}

// CRC32 of length bytes from offset, read window by window; none when a byte cannot be read.
std::optional<uint32_t> Crc32Of(SectorWindowReader& reader, uint64_t offset, uint64_t length) {
    uLong crc = crc32(0, Z_NULL, 0);
    while (length > 0) {
        const std::span<const uint8_t> bytes = reader.GetSpan(offset);
        if (bytes.empty()) return std::nullopt;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, bytes.size()));
        crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
        offset += n;
        length -= n;
    }
    return static_cast<uint32_t>(crc);
}

bool Rar5Length(SectorWindowReader& reader, uint64_t& size) {
    uint64_t pos = sizeof kMarker5;
    for (uint64_t step = 0;; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> e = reader.GetAt(pos);
        if (!e) return false;
        const uint32_t storedCrc = e->le32(0);
        size_t headerStart = 0;
        uint64_t headerSize = 0;
        const std::optional<Rar5Block> block = Rar5BlockFields(e->span(), headerStart, headerSize);
        std::optional<uint32_t> crc;
        if (block) {
            crc = Crc32Of(reader, pos + kRar5CrcBytes, headerStart - kRar5CrcBytes + headerSize);
            if (!crc) return false;
        }
        const bool valid = block && *crc == storedCrc && block->type >= kRar5MainHeader && block->type <= kRar5EndHeader;
        // The archive's own header comes first. An archive of encrypted headers opens with the encryption header
        // instead, and every header behind it is encrypted: without the password the walk cannot read on.
        if (step == 0 && (!valid || block->type != kRar5MainHeader)) return false;
        if (!valid) {
            size = pos;
            return true;
        }
        if (block->type == kRar5EncryptionHeader) return false;
        const std::optional<uint64_t> next = velta::CheckedAdd(pos, block->length);
        if (!next || *next > kWalkLimit) return false;
        pos = *next;
        if (block->type == kRar5EndHeader) {
            size = pos;
            return true;
        }
    }
}

}  // namespace

bool FileRARAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return MarkerFormat(sector) != RarFormat::None;
}

bool FileRARAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (MarkerFormat(sector) == RarFormat::None) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileRARAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<velta::ByteReader> first = reader.GetAt(0);
    if (!first) return false;
    const RarFormat format = MarkerFormat(first->span());
    uint64_t size = 0;
    const bool measured = format == RarFormat::Rar5 ? Rar5Length(reader, size) : Rar4Length(reader, size);
    if (!measured) return false;
    hit.size = size;
    return true;
}
