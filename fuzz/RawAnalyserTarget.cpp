// Every analyser of the registry in turn over a memory device: Identify on every sector, the length walk from the
// first sector and from every hit.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

// No walk states more than a Matroska Segment may hold (50 GiB - 1); most stop at 8 GiB - 1.
constexpr uint64_t kLargestStatedLength = 53687091199ull;

std::string Atom(const std::string& type, const std::string& payload) {
    return Be32(static_cast<uint32_t>(8 + payload.size())) + type + payload;
}

std::string Segment(char marker, const std::string& payload) {
    const size_t n = payload.size() + 2;
    return std::string("\xFF", 1) + marker + static_cast<char>(n >> 8) + static_cast<char>(n & 0xFF) + payload;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    const std::string jfif = std::string("\xFF\xD8", 2) + Segment('\xE0', std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
                             Segment('\xDB', std::string(65, '\x01')) +
                             Segment('\xC0', std::string("\x08\x00\x10\x00\x10\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15)) +
                             Segment('\xC4', std::string(30, '\x02')) +
                             Segment('\xDA', std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10)) +
                             std::string(700, '\x5A') + "\xFF\xD9";
    const std::string exif = std::string("\xFF\xD8", 2) + Segment('\xE1', std::string("Exif\0\0", 6) + jfif) + jfif.substr(2);
    // Progressive: a DC scan of the three components, then a Huffman table and an AC scan of one.
    const std::string acTable = std::string("\x10\x01", 2) + std::string(15, '\0') + "\x01";
    const std::string progressive =
        std::string("\xFF\xD8", 2) + Segment('\xE0', std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
        Segment('\xC2', std::string("\x08\x00\x10\x00\x10\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15)) +
        Segment('\xC4', std::string(30, '\x02')) + Segment('\xDA', std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x01", 10)) +
        std::string(300, '\x5A') + Segment('\xC4', acTable) + Segment('\xDA', std::string("\x01\x01\x00\x01\x3F\x00", 6)) +
        std::string(300, '\x5B') + "\xFF\xD9";
    const std::string mp4 = Atom("ftyp", "isom\0\0\0\0") + Atom("free", "") + Atom("mdat", std::string(900, 'm')) +
                            Atom("moov", std::string(100, 'v'));
    const std::string mov = Atom("ftyp", "qt  \0\0\0\0") + Be32(1) + "mdat" + std::string(4, '\0') + Be32(40) +
                            std::string(24, 'm') + std::string(12, '\0') + Be32(64) + "sean" + std::string(44, 'c');
    const std::string gp = Atom("ftyp", "3gp5\0\0\0\0") + Atom("moov", std::string(300, 'v')) + Atom("mdat", std::string(800, 'm'));
    return {jfif, exif, progressive, mp4, mov, gp};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RawAnalyserList analysers = [] {
        RawAnalyserList list;
        CreateAllRawAnalysers(list);
        return list;
    }();
    AnalyserFuzzBounds bounds;
    bounds.largestLength = kLargestStatedLength;
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
