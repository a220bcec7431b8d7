// The audio, RIFF and video stream analysers of the registry over a memory device: Identify on every sector, the
// length walk from the first sector and from every hit, each stated length within what its format allows.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "engine/model/RawFileType.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

constexpr uint64_t kLargestFile = 8589934591ull;         // 8 GiB - 1
constexpr uint64_t kLargestMatroska = 53687091199ull;    // 50 GiB - 1
constexpr uint64_t kLargestTransportStream = 32212254720ull;  // 30 GiB

// Serves as largestLengthOf, so its answer replaces the single largestLength bound. A type without
// its own case gets the 8 GiB limit.
uint64_t LargestStated(int code) {
    switch (code) {
    case kRawTypeMkv: return kLargestMatroska;
    case kRawTypeMts: return kLargestTransportStream;
    default: return kLargestFile;
    }
}

// Takes bytes as ints so that values above 0x7F need no casts, and keeps zero bytes, at which a
// plain string literal would end.
std::string Raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Builds a 192-byte packet: a 4-byte prefix, then the 188-byte transport packet, so head has to
// begin with the sync byte 0x47. The rest is filled up to 192.
std::string TsPacket(const std::string& head, char fill) {
    std::string p = std::string(4, '\0') + head;
    p.resize(192, fill);
    return p;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    // The tag size is 4 and does not count the 10-byte header, so the first audio frame starts at
    // offset 14.
    std::string mp3 = "ID3" + Raw({4, 0, 0, 0, 0, 0, 4}) + std::string(4, '\0');
    // This header means MPEG-1 Layer III at 128 kbit/s and 44100 Hz, so a frame takes 144 * 128000
    // / 44100 = 417 bytes: 4 of header and 413 of filling.
    for (int i = 0; i < 3; ++i) mp3 += Be32(0xFFFB9000u) + std::string(413, '\x55');
    mp3 += "TAG" + std::string(125, 't');
    const std::string riff = "RIFF" + Le32(300) + "WAVEfmt " + Le32(16) + std::string(16, '\x01') + "data" + Le32(256) +
                             std::string(256, '\x10');
    const std::string aif = "FORM" + Be32(200) + "AIFFCOMM" + Be32(18) + std::string(18, '\x02') + "SSND" + Be32(170) +
                            std::string(170, '\x03');
    const std::string au = ".snd" + Be32(24) + Be32(400) + Be32(1) + Be32(8000) + Be32(1) + std::string(400, '\x04');
    // The descriptor is 52 bytes long, and the sizes it lists, 24 + 4 + 44 + 300, match the 372
    // bytes after it. The APE tag thus starts at 424, where the audio ends.
    const std::string ape = "MAC " + Le16(3990) + Le16(0) + Le32(52) + Le32(24) + Le32(4) + Le32(44) + Le32(300) + Le32(0) +
                            Le32(0) + std::string(16, 'm') + std::string(24 + 4 + 44 + 300, 'a') + "APETAGEX" + Le32(2000) +
                            Le32(32) + std::string(16, '\0') + std::string(32, 'f');
    const std::string mid = "MThd" + Be32(6) + Be16(1) + Be16(2) + Be16(96) + "MTrk" + Be32(20) + std::string(20, '\x90') +
                            "MTrk" + Be32(10) + std::string(10, '\x80');
    // Each tag is followed by its full size, 11 header bytes included: 11 + 20 = 31 for the script
    // tag and 11 + 256 = 267 for the video tag.
    const std::string flv = "FLV" + Raw({1, 5}) + Be32(9) + Be32(0) + Raw({0x12, 0, 0, 20}) + std::string(27, 's') +
                            Be32(31) + Raw({9, 0, 1, 0}) + std::string(263, 'v') + Be32(267);
    // Sizes carry a marker bit: 0x8F is 15, the bytes of the EBML header that follow, and 0x4100
    // is 256, the Segment's payload.
    const std::string mkv = Raw({0x1A, 0x45, 0xDF, 0xA3, 0x8F, 0x42, 0x86, 0x81, 1, 0x42, 0x82, 0x88}) + "matroska" +
                            Raw({0x18, 0x53, 0x80, 0x67, 0x41, 0x00}) + std::string(256, '\x11');
    // A program association table that puts the program map on PID 0x100, then that map. With the
    // five stream packets and the null packet below, that makes 8 * 192 = 1536 bytes, exactly
    // three sectors.
    std::string mts = TsPacket(Raw({0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x11, 0x00, 0x00, 0xC1, 0x00}), '\xFF') +
                      TsPacket(Raw({0x47, 0x41, 0x00, 0x10, 0x00, 0x02, 0xB0}), '\xFF');
    for (int i = 0; i < 5; ++i) mts += TsPacket(Raw({0x47, 0x10, 0x11, 0x10}), '\x22');
    mts += TsPacket(Raw({0x47, 0x1F, 0xFF, 0x10}), '\xFF');
    // Chunk sizes include the 8 bytes of name and size, so PROP states 50 for 42 bytes of payload.
    const std::string rm = ".RMF" + Be32(18) + std::string(10, '\0') + "PROP" + Be32(50) + std::string(42, 'p') + "DATA" +
                           Be32(200) + std::string(192, 'd') + "INDX" + Be32(30) + std::string(22, 'i');
    // A 550 x 400 stage, 24 frames a second, one frame: a background tag, a show-frame tag and the end tag. The
    // compressed form holds the same movie in one stored deflate block.
    const std::string movie = Raw({0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 24, 1, 0}) +
                              Raw({0x43, 0x02, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00}) + std::string(280, 'w');
    // Counts the 8-byte file header and the uncompressed movie, so both forms state the same
    // length: 8 + 302 = 310.
    const std::string swfLength = Le32(static_cast<uint32_t>(8 + movie.size()));
    const std::string swf = "FWS" + Raw({10}) + swfLength + movie;
    // A stored block gives its length and then the complement: 302 is 0x012E, followed by 0xFED1.
    const std::string cws = "CWS" + Raw({10}) + swfLength + Raw({0x78, 0x01, 0x01}) +
                            Le16(static_cast<uint16_t>(movie.size())) + Le16(static_cast<uint16_t>(~movie.size())) + movie +
                            Be32(0);
    const std::string header = Raw({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
    const std::string data = Raw({0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
    const std::string index = Raw({0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB});
    // Object sizes include the 16-byte GUID and the 8-byte size field: 24 + 476 = 500, 24 + 676 =
    // 700 and 24 + 36 = 60.
    const std::string wmv = header + Le64(500) + std::string(476, 'h') + data + Le64(700) + std::string(676, 'd') + index +
                            Le64(60) + std::string(36, 'i');
    return {mp3, riff, aif, au, ape, mid, flv, mkv, mts, rm, swf, cws, wmv};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused for the later ones, so anything an analyser keeps in
    // itself carries over between inputs.
    static const RawAnalyserList analysers = AnalysersOfFamily(RawFormatFamily::kAudioVideo);
    AnalyserFuzzBounds bounds;
    // The other bounds keep their defaults, so only the length walk can trap here, not the size
    // Identify leaves.
    bounds.largestLengthOf = LargestStated;
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
