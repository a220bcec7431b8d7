// MP3: the ID3v2 tag (or a run of frames from the first byte), up to 512 zero bytes of padding, the MPEG frames (a
// stray byte or a few between frames are stepped over), an APE tag and an ID3v1 tag that may start up to two bytes
// late.
#include "FileMP3Analyser.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr size_t kId3SizeOffset = 6;
constexpr uint64_t kId3HeaderBytes = 10;
constexpr uint32_t kMaxPaddingSkipped = 512;
constexpr uint32_t kResyncReach = 32;
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kId3v1LatestStart = 2;
constexpr uint64_t kPumpEvery = 10;

// A file without an ID3v2 tag is taken only when its first frames follow each other without a gap, all of one
// version, layer and sampling rate: random bytes and the MP3 audio inside other formats (MP4, MOV, AVI, Matroska,
// FLV, SWF, ASF, transport streams) give no such run of this length, and a real file of five frames still has it.
constexpr uint64_t kFrameLedMinRun = 4;
// The longest frame (MPEG-2 Layer II at 160 kbit/s and 8 kHz: 2881 bytes) starts within these sectors before a hit.
constexpr uint64_t kLookBackSectors = 6;

// APE tags (APEv1 and APEv2): a 32-byte header and footer "APETAGEX", the size at 12 counting items and footer.
constexpr std::string_view kApeTagId = "APETAGEX";
constexpr uint32_t kApeTagFrameBytes = 32;
constexpr size_t kApeSizeOffset = 12;
constexpr size_t kApeFlagsOffset = 20;
constexpr uint32_t kApeFlagIsHeader = 1u << 29;
constexpr uint32_t kApeItemHeadBytes = 8;  // value size, flags
constexpr uint32_t kApeKeyMinBytes = 2, kApeKeyMaxBytes = 255;
constexpr uint32_t kApeMaxItems = 65536;
constexpr uint64_t kApeMaxTagBytes = 16u << 20;

constexpr uint32_t kFrameSync = 0xFFE00000u;
enum MpegVersion : uint32_t { kMpeg25 = 0, kVersionReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };
enum MpegLayer : uint32_t { kLayerReserved = 0, kLayer3 = 1, kLayer2 = 2, kLayer1 = 3 };

uint32_t Version(uint32_t h) { return (h >> 19) & 3; }
uint32_t Layer(uint32_t h) { return (h >> 17) & 3; }
uint32_t BitRateIndex(uint32_t h) { return (h >> 12) & 0xF; }
uint32_t SampleRateIndex(uint32_t h) { return (h >> 10) & 3; }
uint32_t Padding(uint32_t h) { return (h >> 9) & 1; }
bool HasCrc(uint32_t h) { return ((h >> 16) & 1) == 0; }
constexpr uint32_t kEmphasisReserved = 2;
uint32_t Emphasis(uint32_t h) { return h & 3; }
constexpr size_t kHeaderBytes = 4, kCrcBytes = 2;
// Sync, version, layer and sampling rate: what every frame of one stream shares.
constexpr uint32_t kStreamBits = 0xFFFE0C00u;
constexpr uint32_t kBitRateShift = 12, kPaddingShift = 9;
constexpr uint32_t kBitRateAndPaddingBits = 0xFu << kBitRateShift | 1u << kPaddingShift;
bool SameStream(uint32_t a, uint32_t b) { return (a & kStreamBits) == (b & kStreamBits); }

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

namespace {

// A frame longer than the sector cannot show its successor there, so it must look like a stream's first frame: no
// reserved emphasis, and for Layer III main data that starts in the frame itself, since a file's first frame has no
// frames before it to borrow from. This keeps random sectors that happen to begin with a frame header out.
bool OpensStream(uint32_t header, velta::ByteReader r) {
    if (Emphasis(header) == kEmphasisReserved) return false;
    if (Layer(header) != kLayer3) return true;
    const size_t sideInfo = kHeaderBytes + (HasCrc(header) ? kCrcBytes : 0);
    // main_data_begin: the first 9 bits of the side information in MPEG-1, 8 bits in MPEG-2 and 2.5.
    const uint32_t mainDataBegin = Version(header) == kMpeg1 ? r.be16(sideInfo) >> 7 : r.u8(sideInfo);
    return mainDataBegin == 0;
}

}  // namespace

bool FileMP3Analyser::StartsFile(SectorBytes sector) {
    if (BytesMatchExactly(sector, 0, "ID3")) return true;
    velta::ByteReader r(sector);
    const uint32_t first = r.be32(0);
    uint32_t length = 0;
    if (!GetMpegFrameLength(first, length)) return false;
    // A frame that ends inside the sector is followed there by the next one of its stream.
    if (!r.has(length, 4)) return OpensStream(first, r);
    const uint32_t next = r.be32(length);
    return IsMpegFrameHeader(next) && SameStream(first, next);
}

bool FileMP3Analyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return StartsFile(sector);
}

bool FileMP3Analyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!StartsFile(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

namespace {

enum class Before { kNoFrame, kFrameEndsHere, kUnknown };

// Whether a frame of the stream of header first ends exactly where the hit begins: then the hit is a frame inside a
// longer file. The sectors before the hit are read one by one, nearest first; a ring of recent blocks that holds
// none of them leaves it unknown, damage or the device's start ends the look.
Before FrameBefore(const CRawFileInfo& hit, IStorageDevice* device, uint32_t first) {
    uint8_t bytes[kLookBackSectors * kSectorSize];
    uint64_t have = 0;
    for (uint64_t k = 1; k <= kLookBackSectors && k <= hit.startSector; ++k) {
        uint8_t* sector = bytes + (kLookBackSectors - k) * kSectorSize;
        if (!device->ReadSectors(sector, hit.startSector - k, 1)) {
            SectorWindowReader probe(device, hit.startSector - k);
            if (!probe.UnreadableInsideDevice(0)) return Before::kUnknown;
            break;
        }
        have += kSectorSize;
    }
    velta::ByteReader before(bytes + sizeof bytes - have, have);
    // Each bit rate and padding of the stream gives one length the frame before may have.
    for (uint32_t bitRate = 1; bitRate < 15; ++bitRate) {
        for (uint32_t padding = 0; padding < 2; ++padding) {
            const uint32_t candidate = (first & ~kBitRateAndPaddingBits) | bitRate << kBitRateShift | padding << kPaddingShift;
            uint32_t length = 0;
            if (!GetMpegFrameLength(candidate, length) || length > have) continue;
            const uint32_t h = before.be32(have - length);
            uint32_t hLength = 0;
            if (SameStream(h, first) && GetMpegFrameLength(h, hLength) && hLength == length) return Before::kFrameEndsHere;
        }
    }
    return Before::kNoFrame;
}

enum class TagWalk { kNone, kFound, kCut };

// An APE tag that begins at p: its header (which states the size), or else its items walked to a footer whose size
// puts the tag's start at p. p moves to the tag's end when one is found.
TagWalk ApeTagAt(SectorWindowReader& reader, uint64_t& p) {
    std::optional<velta::ByteReader> at = reader.GetAt(p);
    if (!at) return TagWalk::kNone;
    if (BytesMatchExactly(at->span(), 0, kApeTagId)) {
        const uint32_t size = at->le32(kApeSizeOffset);
        if ((at->le32(kApeFlagsOffset) & kApeFlagIsHeader) == 0 || size < kApeTagFrameBytes || size > kApeMaxTagBytes) {
            return TagWalk::kNone;
        }
        const uint64_t end = p + kApeTagFrameBytes + size;
        const std::optional<velta::ByteReader> footer = reader.GetAt(end - kApeTagFrameBytes);
        if (!footer || reader.GetSpan(end - kApeTagFrameBytes).size() < kApeTagFrameBytes) {
            return reader.PastDeviceEnd(end - 1) ? TagWalk::kNone : TagWalk::kCut;
        }
        if (!BytesMatchExactly(footer->span(), 0, kApeTagId)) return TagWalk::kNone;
        p = end;
        return TagWalk::kFound;
    }
    uint64_t q = p;
    for (uint32_t items = 0; items <= kApeMaxItems; ++items) {
        at = reader.GetAt(q);
        // Item sizes that lead past the device's end belong to bytes that are no tag.
        if (!at) return reader.PastDeviceEnd(q) ? TagWalk::kNone : TagWalk::kCut;
        if (BytesMatchExactly(at->span(), 0, kApeTagId)) {
            if (reader.GetSpan(q).size() < kApeTagFrameBytes) return TagWalk::kCut;
            const uint32_t flags = at->le32(kApeFlagsOffset);
            if ((flags & kApeFlagIsHeader) != 0 || q + kApeTagFrameBytes - p != at->le32(kApeSizeOffset)) {
                return TagWalk::kNone;
            }
            p = q + kApeTagFrameBytes;
            return TagWalk::kFound;
        }
        // An item: value size, flags, a key of printable ASCII ended by a zero byte, the value.
        uint32_t key = 0;
        while (key <= kApeKeyMaxBytes) {
            const uint8_t c = at->u8(kApeItemHeadBytes + key);
            if (c == 0) break;
            if (c < 0x20 || c > 0x7E) return TagWalk::kNone;
            ++key;
        }
        if (key < kApeKeyMinBytes || key > kApeKeyMaxBytes) return TagWalk::kNone;
        if (reader.GetSpan(q).size() < kApeItemHeadBytes + key + 1) return TagWalk::kCut;
        q += kApeItemHeadBytes + key + 1 + at->le32(0);
        if (q - p > kApeMaxTagBytes) return TagWalk::kNone;
    }
    return TagWalk::kNone;
}

}  // namespace

bool FileMP3Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    if (device == nullptr) return false;
    // A frame of a longer file, told by the sectors before it (or, where they cannot be seen, left for the whole
    // device to tell) before any window is read: most frame-led hits inside an MP3 are no more than that.
    uint8_t start[kSectorSize];
    if (!device->ReadSectors(start, hit.startSector, 1)) return false;
    velta::ByteReader startBytes(start, sizeof start);
    const bool frameLed = !BytesMatchExactly(startBytes.span(), 0, "ID3");
    if (frameLed) {
        const uint32_t header = startBytes.be32(0);
        if (!IsMpegFrameHeader(header) || FrameBefore(hit, device, header) != Before::kNoFrame) return false;
    }

    SectorWindowReader reader(device, hit.startSector);
    const std::span<const uint8_t> head = reader.GetSpan(0);
    uint64_t p = 0;
    std::optional<uint32_t> h;
    if (frameLed) {
        h = WindowBe32At(reader, 0);
        if (!h || !IsMpegFrameHeader(*h)) return false;
    } else {
        uint32_t tagSize = 0;
        if (head.size() < kId3SizeOffset || !GetId3TagSize(head.subspan(kId3SizeOffset), tagSize)) return false;
        p = tagSize + kId3HeaderBytes;
        for (uint32_t skipped = 0; skipped < kMaxPaddingSkipped; ++skipped) {
            const std::span<const uint8_t> at = reader.GetSpan(p);
            if (at.empty()) return false;
            if (at[0] != 0) break;
            ++p;
        }
        h = WindowBe32At(reader, p);
        // A header cut by the end of what can be read says nothing about where the file ends.
        if (!h) return false;
    }

    const uint32_t first = *h;
    const uint64_t minRun = frameLed ? kFrameLedMinRun : 0;
    // A file found by its frames is the stream of its first frame; another stream's header in what follows is data
    // of something else.
    const auto continues = [&](uint32_t header) {
        return IsMpegFrameHeader(header) && (!frameLed || SameStream(header, first));
    };
    const uint64_t maxBytes = MaxRawFileBytes();
    uint32_t frameLength = 0;
    uint64_t run = 0;  // frames from the first one on, back to back and of its stream
    bool runGoesOn = true;
    // Every frame is at least 24 bytes long, so the bound on p also bounds the loop.
    for (uint64_t frames = 0; GetMpegFrameLength(*h, frameLength); ++frames) {
        if (frames % kPumpEvery == 0) PumpOneWindowMessage();
        if (runGoesOn && SameStream(*h, first)) {
            ++run;
        } else {
            runGoesOn = false;
        }
        p += frameLength;
        if (p > maxBytes) break;
        h = WindowBe32At(reader, p);
        if (!h) {
            // A last frame that ends with the device ends the file; past it, or before damage, the file is cut.
            if (EndsAtDeviceEnd(reader, p)) break;
            return false;
        }
        if (continues(*h)) continue;
        runGoesOn = false;
        if (run < minRun) return false;
        // Stray bytes between frames: the next header within reach, read through the window (zeros past its end).
        const std::optional<velta::ByteReader> window = reader.GetAt(p);
        if (!window) return false;
        velta::ByteReader near = *window;
        bool found = false;
        for (uint32_t k = 1; k <= kResyncReach; ++k) {
            const uint32_t candidate = near.be32(k);
            if (continues(candidate)) {
                p += k;
                *h = candidate;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    if (run < minRun) return false;

    if (ApeTagAt(reader, p) == TagWalk::kCut) return false;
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
