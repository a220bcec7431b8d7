// The picture analysers (TIFF and camera raw, raster pictures) over a memory device: Identify on every sector, the
// length walk from the first sector and from every hit, with no size above the largest carved file.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

// Caps both the identified and the walked length at 500 MiB for the picture analysers, with no
// allowance for one byte more. The seeds below are built in two ways: TIFF-like files get
// directories and values patched in at absolute offsets through At, while the raster files are
// mostly appended field by field. LLVMFuzzerTestOneInput passes each input and this cap to
// RunAnalysersOverInput.
constexpr uint64_t kLargestCarvedFile = 524288000;


// Works on its own copy and fills a gap with zeros, so nested calls apply from the inside out and
// a patch past the end also sets the file length.
std::string At(std::string s, size_t at, const std::string& bytes) {
    if (s.size() < at + bytes.size()) s.resize(at + bytes.size(), '\0');
    s.replace(at, bytes.size(), bytes);
    return s;
}

// Twelve bytes. A 16-bit value can be passed as value too, because its low half comes first in
// little-endian order.
std::string LeEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}
// Here a 16-bit value would land in the last two bytes instead of the first two, so the calls
// below pass only 32-bit values and offsets.
std::string BeEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Be16(tag) + Be16(type) + Be32(count) + Be32(value);
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    // A TIFF whose directory (two pages, many strips) follows the strips.
    std::string tif = std::string("II\x2A\0", 4) + Le32(1200) + std::string(1192, '\x20');
    // The directory sits at 1200, right after the strips. Entry 330 and the next-directory link
    // both give 1400, so one directory is reachable by two routes.
    tif += Le16(3) + LeEntry(273, 4, 4, 1300) + LeEntry(279, 3, 4, 1320) + LeEntry(330, 4, 1, 1400) + Le32(1400);
    tif = At(tif, 1300, Le32(8) + Le32(300) + Le32(600) + Le32(900) + Le16(292) + Le16(300) + Le16(300) + Le16(300));
    tif = At(tif, 1400, Le16(2) + LeEntry(273, 3, 1, 100) + LeEntry(279, 4, 1, 50) + Le32(0));
    // NEF (big-endian) and CR2 (little-endian) with their makers and raw directories.
    std::string nef = std::string("MM\0\x2A", 4) + Be32(8) + Be16(2) + BeEntry(271, 2, 6, 100) + BeEntry(330, 4, 2, 120) + Be32(0);
    nef = At(At(At(nef, 100, std::string("NIKON", 6)), 120, Be32(200) + Be32(300)),
             300, Be16(3) + BeEntry(254, 4, 1, 0) + BeEntry(273, 4, 1, 600) + BeEntry(279, 4, 1, 1400) + Be32(0));
    // The strip at 600 is 1400 bytes long, so byte 1999 is its last; writing it stretches the file
    // to exactly 2000.
    nef = At(nef, 1999, "\x01");
    // The first directory's next link is zero, so the one at 200 is found only through the offset
    // at byte 12.
    std::string cr2 = std::string("II\x2A\0", 4) + Le32(16) + std::string("CR\x02\0", 4) + Le32(200) + Le16(1) + LeEntry(271, 2, 6, 100) + Le32(0);
    cr2 = At(At(cr2, 100, std::string("Canon", 6)), 200, Le16(2) + LeEntry(273, 3, 1, 800) + LeEntry(279, 4, 1, 1200) + Le32(0));
    cr2 = At(cr2, 1999, "\x01");
    std::string crw = std::string("II\x1A\0\0\0HEAPCCDR\x02\0", 16) + std::string(1000, '\x61');
    crw = At(At(At(At(crw, 1000, "High definition CCD image"), 1032, "CRW:High definition CCD image"), 1122, "Canon"),
             1128, "Canon PowerShot");
    // Raster pictures.
    std::string bmp = At(At(std::string("BM") + Le32(700), 14, Le32(40)), 699, "\x01");
    // Flags 0x81 mean a table of 4 colours, hence 12 bytes; the image's local table below follows
    // the same rule.
    std::string gif = std::string("GIF89a") + Le16(4) + Le16(4) + std::string("\x81\0\0", 3) + std::string(12, '\x05');
    gif += std::string("\x21\xF9\x04\x01\0\0\0\0", 8) + "\x2C" + std::string(8, '\0') + "\x81" + std::string(12, '\x06') +
           std::string("\x02\x03\x01\x02\x03\x00\x3B", 7);
    // A chunk length leaves out the 4-byte CRC: the header's 13 bytes are two sizes and 5 of these
    // 9 bytes, the other 4 being the CRC.
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + Be32(4) + Be32(4) + std::string(9, '\x08');
    png += Be32(20) + "IDAT" + std::string(24, '\x11') + Be32(0) + "IEND" + Be32(0xAE426082);
    std::string ico = std::string("\0\0\1\0", 4) + Le16(2);
    // Six header bytes and two 16-byte entries end at 38, where the first image starts; its 100
    // bytes lead to the second at 138.
    ico += std::string("\x10\x10\0\0", 4) + Le16(1) + Le16(32) + Le32(100) + Le32(38);
    ico += std::string("\x08\x08\0\0", 4) + Le16(1) + Le16(32) + Le32(60) + Le32(138) + std::string(160, '\x44');
    std::string psd = std::string("8BPS") + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(4) + Be32(4) + Be16(8) + Be16(3);
    psd += Be32(0) + Be32(4) + "abcd" + Be32(0) + Be16(1);
    // One packed length per row and channel, 4 * 3 = 12, each of 3 bytes, which makes the 36 data
    // bytes below.
    for (int k = 0; k < 12; ++k) psd += Be16(3);
    psd += std::string(36, '\x09');
    std::string psp = std::string("Paint Shop Pro Image File\n\x1A", 27) + std::string(5, '\0') + Le16(5) + Le16(0);
    for (uint32_t n : {40u, 300u, 250u}) psp += std::string("~BK\0", 4) + Le16(1) + Le32(n) + std::string(n, '\x70');
    std::string cpt = At(At(At(std::string("CPT9FILE"), 40, Le32(2)), 52, Le32(316)), 316, Le32(400) + Le32(0) + Le32(600) + Le32(0));
    cpt = At(At(At(cpt, 632, Le32(0)), 660, Le32(700) + Le32(1)), 692, Le32(700) + Le32(500) + std::string(500, '\x21'));
    return {tif, nef, cr2, crw, bmp, gif, png, ico, psd, psp, cpt};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RawAnalyserList analysers = AnalysersOfFamily(RawFormatFamily::kPictures);
    AnalyserFuzzBounds bounds;
    bounds.largestIdentified = kLargestCarvedFile;
    bounds.largestLength = kLargestCarvedFile;
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
