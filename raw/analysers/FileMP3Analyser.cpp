// MP3: the ID3v2 tag, up to 512 zero bytes of padding, the MPEG frames (a stray byte or a few between frames are
// stepped over) and an ID3v1 tag that may start up to two bytes late.
#include "FileMP3Analyser.h"

#include <optional>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kId3SizeOffset = 6;
constexpr uint64_t kId3HeaderBytes = 10;
constexpr uint32_t kMaxPaddingSkipped = 512;
constexpr uint32_t kResyncReach = 32;
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kId3v1LatestStart = 2;
constexpr uint64_t kPumpEvery = 10;

constexpr uint32_t kFrameSync = 0xFFE00000u;
enum MpegVersion : uint32_t { kMpeg25 = 0, kVersionReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };
enum MpegLayer : uint32_t { kLayerReserved = 0, kLayer3 = 1, kLayer2 = 2, kLayer1 = 3 };

uint32_t Version(uint32_t h) { return (h >> 19) & 3; }
uint32_t Layer(uint32_t h) { return (h >> 17) & 3; }
uint32_t BitRateIndex(uint32_t h) { return (h >> 12) & 0xF; }
uint32_t SampleRateIndex(uint32_t h) { return (h >> 10) & 3; }
uint32_t Padding(uint32_t h) { return (h >> 9) & 1; }

// kbit/s by bit-rate index (ISO/IEC 11172-3 and 13818-3); MPEG-2.5 uses MPEG-2's.
constexpr uint32_t kMpeg1Rates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // Layer III
};
constexpr uint32_t kMpeg2Rates[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // Layers II and III
};
constexpr uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000},   // MPEG-2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
};

}  // namespace

bool GetId3TagSize(std::span<const uint8_t> bytes, uint32_t& size) {
    if (bytes.size() < 4) return false;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        if ((bytes[i] & 0x80) != 0) return false;
        value = (value << 7) | bytes[i];
    }
    size = value;
    return true;
}

bool IsMpegFrameHeader(uint32_t header) {
    return header >= kFrameSync && Version(header) != kVersionReserved && Layer(header) != kLayerReserved &&
           BitRateIndex(header) != 0 && BitRateIndex(header) != 15 && SampleRateIndex(header) != 3;
}

bool GetMpegFrameLength(uint32_t header, uint32_t& length) {
    if (!IsMpegFrameHeader(header)) return false;
    const uint32_t version = Version(header), layer = Layer(header);
    uint32_t kbits = 0;
    if (version == kMpeg1) {
        kbits = kMpeg1Rates[kLayer1 - layer][BitRateIndex(header)];
    } else {
        kbits = kMpeg2Rates[layer == kLayer1 ? 0 : 1][BitRateIndex(header)];
    }
    const uint64_t bitsPerSecond = uint64_t{kbits} * 1000;
    const uint64_t sampleRate = kSampleRates[version][SampleRateIndex(header)];
    if (layer == kLayer1) {
        length = static_cast<uint32_t>(48 * bitsPerSecond / sampleRate + 4 * Padding(header));
        return true;
    }
    const uint64_t samples = layer == kLayer3 && version != kMpeg1 ? 576 : 1152;
    length = static_cast<uint32_t>(samples / 8 * bitsPerSecond / sampleRate + Padding(header));
    return true;
}

bool FileMP3Analyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "ID3");
}

bool FileMP3Analyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "ID3")) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMP3Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::span<const uint8_t> head = reader.GetSpan(0);
    uint32_t tagSize = 0;
    if (head.size() < kId3SizeOffset || !GetId3TagSize(head.subspan(kId3SizeOffset), tagSize)) return false;
    uint64_t p = tagSize + kId3HeaderBytes;
    for (uint32_t skipped = 0; skipped < kMaxPaddingSkipped; ++skipped) {
        const std::span<const uint8_t> at = reader.GetSpan(p);
        if (at.empty()) return false;
        if (at[0] != 0) break;
        ++p;
    }
    std::optional<uint32_t> h = WindowBe32At(reader, p);
    // A header cut by the end of what can be read says nothing about where the file ends.
    if (!h) return false;

    const uint64_t maxBytes = MaxRawFileBytes();
    uint32_t frameLength = 0;
    // Every frame is at least 24 bytes long, so the bound on p also bounds the loop.
    for (uint64_t frames = 0; GetMpegFrameLength(*h, frameLength); ++frames) {
        if (frames % kPumpEvery == 0) PumpOneWindowMessage();
        p += frameLength;
        if (p > maxBytes) break;
        h = WindowBe32At(reader, p);
        if (!h) {
            // A last frame that ends with the device ends the file; past it, or before damage, the file is cut.
            if (EndsAtDeviceEnd(reader, p)) break;
            return false;
        }
        if (IsMpegFrameHeader(*h)) continue;
        // Stray bytes between frames: the next header within reach, read through the window (zeros past its end).
        const std::optional<velta::ByteReader> window = reader.GetAt(p);
        if (!window) return false;
        velta::ByteReader near = *window;
        bool found = false;
        for (uint32_t k = 1; k <= kResyncReach; ++k) {
            const uint32_t candidate = near.be32(k);
            if (IsMpegFrameHeader(candidate)) {
                p += k;
                *h = candidate;
                found = true;
                break;
            }
        }
        if (!found) break;
    }

    const std::optional<velta::ByteReader> tail = reader.GetAt(p);
    if (tail) {
        velta::ByteReader at = *tail;
        for (uint32_t late = 0; late <= kId3v1LatestStart; ++late) {
            if (BytesMatchExactly(at.span(), late, "TAG")) {
                p += late + kId3v1Bytes;
                break;
            }
        }
    }
    hit.size = p;
    return true;
}
