// Tools every analyser shares; each reads only the bytes it is given, through bounded loads.
#include "AnalyserTools.h"

#include <array>
#include <atomic>

#include "SectorWindowReader.h"
#include "engine/model/CScanSettings.h"
#include "platform/ByteReader.h"

namespace {

constexpr uint32_t kZipCentralHeader = 0x02014B50;
constexpr uint32_t kZipLocalHeader = 0x04034B50;
constexpr uint32_t kZipEndOfDirectory = 0x06054B50;
constexpr size_t kZipRecordBytes = 46;
constexpr uint16_t kZipMaxMethod = 10;
constexpr uint16_t kZipMaxNameLength = 1040;

constexpr uint8_t kRarMarker = 0x72, kRarArchive = 0x73, kRarFile = 0x74, kRarComment = 0x75, kRarAuthenticity = 0x76,
                  kRarOldSubBlock = 0x77, kRarRecovery = 0x78, kRarSignature = 0x79, kRarNewSubBlock = 0x7A, kRarEnd = 0x7B;
constexpr uint16_t kRarLargeFile = 0x100;
constexpr int kRarBaseHeader = 7;
constexpr int kRarFileBlockBytes = 40;

constexpr uint32_t kCrc32cReflected = 0x82F63B78;
constexpr uint64_t kPumpEvery = 512;

std::atomic<PumpHook> g_pump{nullptr};

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The file-block fields of a block with avail readable bytes, or false when they are not all there.
bool RarFileBlockValid(const uint8_t* block, int available) {
    if (available < 16) return false;
    velta::ByteReader r(block, static_cast<size_t>(available));
    uint64_t packed = r.le32(7), unpacked = r.le32(11);
    if ((r.le16(3) & kRarLargeFile) != 0) {
        if (available < kRarFileBlockBytes) return false;
        packed |= uint64_t{r.le32(32)} << 32;
        unpacked |= uint64_t{r.le32(36)} << 32;
    }
    return packed <= unpacked && r.u8(15) <= 4;
}

}  // namespace

void SetPumpHook(PumpHook hook) { g_pump.store(hook); }

void PumpOneWindowMessage() {
    if (PumpHook hook = g_pump.load()) hook();
}

bool FindEndMarker(CRawFileInfo& hit, IStorageDevice* device, const EndMarker& marker) {
    if (marker.length == 0 || marker.length > sizeof marker.text) return false;
    const uint64_t limit = marker.limit != 0 ? marker.limit : static_cast<uint64_t>(GetScanSettings()->maxRawFileSize);
    SectorWindowReader reader(device, hit.startSector);
    for (uint64_t offset = 0;; ++offset) {
        if (offset % kPumpEvery == 0) PumpOneWindowMessage();
        if (offset > limit) {
            hit.size = offset;
            return true;
        }
        const uint8_t* p = reader.GetAt(offset);
        if (p == nullptr) return false;
        uint32_t i = 0;
        while (i < marker.length && FoldAscii(static_cast<char>(p[i])) == FoldAscii(marker.text[i])) ++i;
        if (i == marker.length) {
            hit.size = offset + marker.length;
            return true;
        }
    }
}

bool GetZipRecordLength(const uint8_t* record, uint32_t& length) {
    if (record == nullptr) return false;
    velta::ByteReader r(record, kZipRecordBytes);
    switch (r.le32(0)) {
    case kZipCentralHeader: length = 46u + r.le16(28); return true;
    case kZipLocalHeader: length = 30u + r.le16(26) + r.le16(28) + r.le32(18); return true;
    case kZipEndOfDirectory: length = 22; return true;
    default: return false;
    }
}

bool IsZipRecord(const uint8_t* record) {
    if (record == nullptr) return false;
    velta::ByteReader r(record, kZipRecordBytes);
    switch (r.le32(0)) {
    case kZipCentralHeader:
    case kZipEndOfDirectory: return true;
    case kZipLocalHeader: return r.le16(8) <= kZipMaxMethod && r.le16(26) <= kZipMaxNameLength;
    default: return false;
    }
}

bool IsRarBlockValid(const uint8_t* block, int available) {
    if (block == nullptr || available < kRarBaseHeader) return false;
    switch (block[2]) {
    case kRarArchive:
    case kRarComment:
    case kRarAuthenticity:
    case kRarRecovery:
    case kRarNewSubBlock:
    case kRarEnd: return true;
    case kRarFile: return RarFileBlockValid(block, available);
    case kRarOldSubBlock: return available > 13 && block[13] == 0;
    case kRarMarker:
    case kRarSignature:
    default: return false;
    }
}

bool IsRarFileBlockValid(const uint8_t* block) { return block != nullptr && RarFileBlockValid(block, kRarFileBlockBytes); }

bool GetRarBlockLength(const uint8_t* block, int available, uint32_t& lengthLow, uint32_t& lengthHigh) {
    if (!IsRarBlockValid(block, available)) return false;
    velta::ByteReader r(block, static_cast<size_t>(available));
    const uint64_t headerSize = r.le16(5);
    if (headerSize < kRarBaseHeader) return false;
    uint64_t length = headerSize;
    switch (block[2]) {
    case kRarArchive:
        if (headerSize < 10) return false;
        break;
    case kRarFile:
        length += r.le32(7);
        if ((r.le16(3) & kRarLargeFile) != 0) length += uint64_t{r.le32(32)} << 32;
        break;
    case kRarComment: length += r.le16(7); break;
    case kRarAuthenticity: break;
    case kRarOldSubBlock: length += r.le32(7); break;
    default:  // recovery record, new sub-block, end of archive
        if (headerSize < 10) return false;
        length += r.le32(7);
        break;
    }
    if (!r.ok()) return false;
    lengthLow = static_cast<uint32_t>(length);
    lengthHigh = static_cast<uint32_t>(length >> 32);
    return true;
}

bool IsGzipHeader(const uint8_t* header) {
    if (header == nullptr) return false;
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
