// The vector, drawing and 3D analysers over a memory device: Identify on every sector, the length walk from the
// first sector and from every hit.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "engine/model/RawFileType.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;


}  // namespace

// Supplies drawing and 3D files whose headers state lengths or offsets, and runs the analysers of
// the drawing family over each input. Several seeds are longer than one sector, so a walk has to
// go on past the sector where the file was identified. The offsets inside a seed are tied to its
// filler lengths, so changing one filler moves everything after it. The entry function holds the
// results to the limits set in its bounds.
std::vector<std::string> VeltaFuzzSeeds() {
    // Sizes are in 16-bit words: the header states 40 words, 80 bytes, while its 9 words and the
    // records of 5 and 3 words end at byte 34.
    const std::string wmf = std::string("\x01\x00\x09\x00\x00\x03", 6) + Le32(40) + Le16(1) + Le32(5) + Le16(0) +
                            Le32(5) + Le16(0x020B) + Le16(0) + Le16(0) + Le32(3) + Le16(0) + std::string(40, 'w');
    std::string emf = Le32(1) + Le32(108) + std::string(32, '\0') + " EMF" + Le32(0x10000) + Le32(2000) + Le32(3) +
                      Le16(1) + Le16(0) + std::string(48, '\0') + Le32(14) + Le32(20) + std::string(1800, 'e');
    // The header is 30 bytes, so the PostScript part starts at 30 and its 200 bytes end at 230,
    // where the next part of 300 bytes begins.
    const std::string eps = std::string("\xC5\xD0\xD3\xC6", 4) + Le32(30) + Le32(200) + Le32(0) + Le32(0) + Le32(230) +
                            Le32(300) + "\xFF\xFF%!PS-Adobe-3.0 EPSF-3.0\n" + std::string(480, 'p');
    const std::string fh11 = std::string("\x1C\x01\x00\x00\x02\x00\x04\x1C\x01\x14\x00\x02\x00\x14\x1C\x01", 16) +
                             std::string(18, '\0') + "11" + std::string(900, 'f') + std::string("Decode\0\xFF\xFF\xFF\xFF", 11);
    const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  0\r\nENDSEC\r\n"
                            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + std::string(700, 'x') + "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::string r2000 = std::string("AC1015\0\0", 8) + std::string(5, '\0') + Le32(600) + Le32(0) + Le32(2);
    // Two locator records of 9 bytes each: 700 + 300 reaches 1000, where the second starts, and
    // its 200 bytes end at 1200.
    r2000 += std::string(1, '\0') + Le32(700) + Le32(300) + std::string(1, '\1') + Le32(1000) + Le32(200);
    // Padding to 600 places the 16-byte marker at the address written at offset 13.
    r2000.resize(600, '\0');
    r2000 += std::string("\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B", 16) + std::string(700, 'd');
    const std::string sequence("\x68\x40\xF8\xF7\x92\x2A\xB5\xEF\x18\xDD\x0B\xF1\xF1\xBB\xE9\xEB", 16);
    std::string r2004 = std::string("AC1018\0\0", 8) + std::string(120, '\0') + sequence + std::string(1500, 'q') + sequence +
                        std::string(108, 'z');
    const std::string r12 = std::string("AC1009\0\0", 8) + std::string(600, 'r');
    // Chunk lengths include their 6-byte headers: 6 + 10 + 6 + 678 gives the outer 700. The inner
    // chunk of 600 starts at 16 and ends at 616, inside the outer one.
    const std::string mesh = Le16(0x4D4D) + Le32(700) + Le16(0x0002) + Le32(10) + Le32(3) + Le16(0x3D3D) + Le32(600) +
                             std::string(678, 'm');
    return {wmf, emf, eps, fh11, dxf, r2000, r2004, r12, mesh};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RawAnalyserList analysers = AnalysersOfFamily(RawFormatFamily::kDrawings);
    AnalyserFuzzBounds bounds;
    bounds.refusalStatesNoLength = true;     // a refusal states no length
    bounds.largestIdentified = 524288000;    // stated lengths stay within the maximum
    bounds.largestLength = 524288001;        // the walks stop at the maximum, one past it at most
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
