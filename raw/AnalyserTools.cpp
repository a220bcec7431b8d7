// Tools every analyser shares; each reads only the bytes it is given, through bounded loads.
#include "AnalyserTools.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

#include "SectorWindowReader.h"
#include "engine/model/CScanSettings.h"
#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"

namespace {

constexpr uint32_t kZipCentralHeader = 0x02014B50;
constexpr uint32_t kZipLocalHeader = 0x04034B50;
constexpr uint32_t kZipEndOfDirectory = 0x06054B50;
constexpr uint32_t kZip64EndOfDirectory = 0x06064B50;
constexpr uint32_t kZip64EndLocator = 0x07064B50;
constexpr uint16_t kZipMaxMethod = 10;
constexpr uint16_t kZipMaxNameLength = 1040;
constexpr uint32_t kZip64SizeMarker = 0xFFFFFFFF;
constexpr uint16_t kZipDataDescriptorFlag = 0x0008;
constexpr uint64_t kZipCentralFixed = 46, kZipLocalFixed = 30, kZipEndFixed = 22;
constexpr uint64_t kZip64EndLead = 12, kZip64LocatorBytes = 20;

constexpr uint8_t kRarMarker = 0x72, kRarArchive = 0x73, kRarFile = 0x74, kRarComment = 0x75, kRarAuthenticity = 0x76,
                  kRarOldSubBlock = 0x77, kRarRecovery = 0x78, kRarSignature = 0x79, kRarNewSubBlock = 0x7A, kRarEnd = 0x7B;
constexpr uint16_t kRarLargeFile = 0x100;
constexpr size_t kRarBaseHeader = 7;
constexpr size_t kRarCrcBytes = 2;
constexpr size_t kRarFileBlockBytes = 40;
constexpr size_t kRarFileFixedFields = 16;
constexpr size_t kRarTypeOffset = 2;
constexpr size_t kRarOldSubBlockLevel = 13;
constexpr size_t kGzipHeaderBytes = 10;

constexpr uint32_t kCrc32cReflected = 0x82F63B78;
constexpr uint64_t kPumpEvery = 512;

std::atomic<PumpHook> g_pump{nullptr};

// The block's header CRC holds: the low half of the CRC-32 of the header after its CRC field. False when the
// header does not lie whole in the bytes given.
bool RarHeaderCrcMatches(std::span<const uint8_t> block) {
    velta::ByteReader r(block);
    const size_t headerSize = r.le16(5);
    if (!r.ok() || headerSize < kRarBaseHeader || headerSize > block.size()) return false;
    const uInt covered = static_cast<uInt>(headerSize - kRarCrcBytes);
    const uLong crc = crc32(crc32(0, Z_NULL, 0), block.data() + kRarCrcBytes, covered);
    return (crc & 0xFFFF) == r.le16(0);
}

// The file-block fields, or false when they are not all there.
bool RarFileBlockValid(std::span<const uint8_t> block) {
    if (block.size() < kRarFileFixedFields) return false;
    velta::ByteReader r(block);
    uint64_t packed = r.le32(7), unpacked = r.le32(11);
    if ((r.le16(3) & kRarLargeFile) != 0) {
        if (block.size() < kRarFileBlockBytes) return false;
        packed |= uint64_t{r.le32(32)} << 32;
        unpacked |= uint64_t{r.le32(36)} << 32;
    }
    if (r.u8(15) > 4) return false;
    // Incompressible data come out bigger packed than unpacked; such a block is taken when its header CRC holds,
    // which stray bytes all but never do. Sizes that look compressed pass as they always did, CRC or not.
    return packed <= unpacked || RarHeaderCrcMatches(block);
}

// The next position from k on, before end, of one byte value (end when there is none).
uint64_t NextByte(const uint8_t* bytes, uint64_t k, uint64_t end, char c) {
    const void* at = std::memchr(bytes + k, static_cast<unsigned char>(c), end - k);
    return at == nullptr ? end : static_cast<uint64_t>(static_cast<const uint8_t*>(at) - bytes);
}

}  // namespace

void SetPumpHook(PumpHook hook) { g_pump.store(hook); }

void PumpOneWindowMessage() {
    if (PumpHook hook = g_pump.load()) hook();
}

bool FindEndMarker(CRawFileInfo& hit, IStorageDevice* device, const EndMarker& marker) {
    if (marker.length == 0 || marker.length > sizeof marker.text) return false;
    const uint64_t limit = marker.limit != 0 ? marker.limit : static_cast<uint64_t>(GetScanSettings()->maxRawFileSize);
    const std::string_view text(marker.text, marker.length);
    const char first = velta::FoldAsciiUpper(text[0]);
    const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    SectorWindowReader reader(device, hit.startSector);
    for (uint64_t offset = 0;;) {
        if (offset % kPumpEvery == 0) PumpOneWindowMessage();
        if (offset > limit) {
            hit.size = offset;
            return true;
        }
        const std::optional<velta::ByteReader> at = reader.GetAt(offset);
        if (!at) {
            // The device's own end ends the search as the limit does; the end of the scan's ring leaves the hit
            // for a later measure (unreadable sectors read as zeros and end nothing).
            if (!reader.PastDeviceEnd(offset)) return false;
            hit.size = offset;
            return true;
        }
        // The delivered positions of this window share one buffer: they are tested without asking the reader again.
        const std::span<const uint8_t> bytes = at->span();
        uint64_t run = std::min<uint64_t>(reader.GetSpan(offset).size(), kRawWindowBytes - offset % kRawWindowBytes);
        run = std::min(run, limit - offset + 1);
        // Candidates are the marker's first letter in either case; each case's next one is kept until it is used.
        uint64_t nextUpper = NextByte(bytes.data(), 0, run, first);
        uint64_t nextLower = lower == first ? run : NextByte(bytes.data(), 0, run, lower);
        uint64_t pumped = offset;  // positions up to here have had their pump
        for (;;) {
            const uint64_t candidate = std::min(nextUpper, nextLower);
            // One pump for every multiple of 512 passed, as a walk position by position gives.
            const uint64_t reached = offset + (candidate < run ? candidate : run - 1);
            for (uint64_t p = (pumped / kPumpEvery + 1) * kPumpEvery; p <= reached; p += kPumpEvery) PumpOneWindowMessage();
            pumped = reached;
            if (candidate >= run) break;
            if (velta::BytesMatchIgnoringAsciiCase(bytes, candidate, text)) {
                uint64_t end = offset + candidate + marker.length;
                if (marker.keepsLineEnd) {
                    // A line end that may go on where the device could not be read is told later, as damage is.
                    const LineEnd lineEnd = LineEndAt(reader, end);
                    if (lineEnd.cut) return false;
                    end += lineEnd.bytes;
                }
                hit.size = end;
                return true;
            }
            if (candidate == nextUpper) nextUpper = NextByte(bytes.data(), candidate + 1, run, first);
            if (candidate == nextLower) nextLower = NextByte(bytes.data(), candidate + 1, run, lower);
        }
        offset += run;
    }
}

bool GetZipRecordLength(std::span<const uint8_t> record, uint64_t& length) {
    velta::ByteReader r(record);
    uint64_t found = 0;
    switch (r.le32(0)) {
    case kZipCentralHeader: found = kZipCentralFixed + uint64_t{r.le16(28)} + r.le16(30) + r.le16(32); break;
    case kZipLocalHeader: {
        // A data descriptor after the data holds the sizes, and ZIP64 keeps them in an extra field with all ones
        // here: the header alone cannot measure either entry.
        const uint32_t compressed = r.le32(18);
        if ((r.le16(6) & kZipDataDescriptorFlag) != 0 || compressed == kZip64SizeMarker) return false;
        found = kZipLocalFixed + uint64_t{r.le16(26)} + r.le16(28) + compressed;
        break;
    }
    case kZipEndOfDirectory: found = kZipEndFixed + uint64_t{r.le16(20)}; break;
    case kZip64EndOfDirectory: {
        // The record's size field counts what follows it; a value near 2^64 must not wrap to a short record.
        const uint64_t rest = r.le64(4);
        if (rest > MaxRawFileBytes()) return false;
        found = kZip64EndLead + rest;
        break;
    }
    case kZip64EndLocator: found = kZip64LocatorBytes; break;
    default: return false;
    }
    if (!r.ok() || found > MaxRawFileBytes()) return false;
    length = found;
    return true;
}

bool IsZipRecord(std::span<const uint8_t> record) {
    velta::ByteReader r(record);
    switch (r.le32(0)) {
    case kZipCentralHeader:
    case kZipEndOfDirectory:
    case kZip64EndOfDirectory:
    case kZip64EndLocator: return true;
    case kZipLocalHeader: return r.le16(8) <= kZipMaxMethod && r.le16(26) <= kZipMaxNameLength && r.ok();
    default: return false;
    }
}

bool IsRarBlockValid(std::span<const uint8_t> block) {
    if (block.size() < kRarBaseHeader) return false;
    switch (block[kRarTypeOffset]) {
    case kRarArchive:
    case kRarComment:
    case kRarAuthenticity:
    case kRarRecovery:
    case kRarNewSubBlock:
    case kRarEnd: return true;
    case kRarFile: return RarFileBlockValid(block);
    case kRarOldSubBlock: return block.size() > kRarOldSubBlockLevel && block[kRarOldSubBlockLevel] == 0;
    case kRarMarker:
    case kRarSignature:
    default: return false;
    }
}

bool IsRarFileBlockValid(std::span<const uint8_t> block) { return RarFileBlockValid(block); }

bool GetRarBlockLength(std::span<const uint8_t> block, uint32_t& lengthLow, uint32_t& lengthHigh) {
    if (!IsRarBlockValid(block)) return false;
    velta::ByteReader r(block);
    const uint64_t headerSize = r.le16(5);
    if (headerSize < kRarBaseHeader) return false;
    uint64_t length = headerSize;
    switch (block[kRarTypeOffset]) {
    case kRarArchive:
        if (headerSize < 10) return false;
        break;
    case kRarFile:
        length += r.le32(7);
        // A high packed size near 2^32 would wrap the length round to a few bytes.
        if ((r.le16(3) & kRarLargeFile) != 0 && __builtin_add_overflow(length, uint64_t{r.le32(32)} << 32, &length)) {
            return false;
        }
        break;
    case kRarComment: length += r.le16(7); break;
    case kRarAuthenticity: break;
    case kRarOldSubBlock: length += r.le32(7); break;
    case kRarEnd: break;  // the u32 that may follow its flags is the archive's data CRC, not a size
    default:  // recovery record, new sub-block
        if (headerSize < 10) return false;
        length += r.le32(7);
        break;
    }
    if (!r.ok()) return false;
    lengthLow = static_cast<uint32_t>(length);
    lengthHigh = static_cast<uint32_t>(length >> 32);
    return true;
}

bool IsGzipHeader(std::span<const uint8_t> header) {
    if (header.size() < kGzipHeaderBytes) return false;
    return header[0] == 0x1F && header[1] == 0x8B && header[2] == 8 && (header[3] & 0xE0) == 0 && header[9] <= 13;
}

uint32_t Crc32Update(const void* data, uint32_t length) {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ kCrc32cReflected : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint64_t MaxRawFileBytes() {
    const int64_t max = GetScanSettings()->maxRawFileSize;
    return max > 0 ? static_cast<uint64_t>(max) : 0;
}

LineEnd LineEndAt(SectorWindowReader& reader, uint64_t offset, uint32_t unitBytes) {
    LineEnd end;
    // The unit at index k of the line end; none past what the device delivered, which cuts the line end unless
    // the device itself ends there.
    auto unit = [&](uint32_t k) -> std::optional<uint16_t> {
        const uint64_t at = offset + uint64_t{k} * unitBytes;
        const std::span<const uint8_t> bytes = reader.GetSpan(at);
        if (bytes.size() < unitBytes) {
            end.cut = !reader.PastDeviceEnd(at + bytes.size());
            return std::nullopt;
        }
        return unitBytes == 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : bytes[0];
    };
    const std::optional<uint16_t> first = unit(0);
    if (!first || (*first != '\r' && *first != '\n')) return end;
    end.bytes = unitBytes;
    if (*first == '\n') return end;
    if (unit(1) == uint16_t{'\n'}) end.bytes += unitBytes;
    return end;
}

bool WindowHoldsLength(SectorWindowReader& reader, uint64_t length) {
    return length != 0 && reader.GetAt(length - 1).has_value();
}

bool EndsAtDeviceEnd(SectorWindowReader& reader, uint64_t length) {
    return length != 0 && reader.PastDeviceEnd(length) && !reader.PastDeviceEnd(length - 1);
}

std::optional<uint32_t> WindowBe32At(SectorWindowReader& reader, uint64_t offset) {
    velta::ByteReader r(reader.GetSpan(offset));
    const uint32_t v = r.be32(0);
    if (!r.ok()) return std::nullopt;
    return v;
}
