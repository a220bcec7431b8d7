// The document, font, help, mail and database analysers over a memory device: Identify on every sector, the length
// walk from the first sector and from every hit, as the RAW scan and the "Raw Files" tree call them.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

std::string Wide(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
}
std::string At(std::string base, size_t offset, const std::string& bytes) {
    if (base.size() < offset + bytes.size()) base.resize(offset + bytes.size(), '\0');
    base.replace(offset, bytes.size(), bytes);
    return base;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    const std::string pdf = "%PDF-1.4\n%!PS-Adobe-3.0\n1 0 obj<<>>endobj\n%%EOF\r\nxref\n%%EOF\n" + std::string(600, '\0') +
                            "%PDF-1.5\n";
    const std::string rtf = "{\\rtf1{\\b bold}{\\i {nested}}}" + std::string(40, '}');
    const std::string html = "<!-- c -->" + std::string(300, ' ') + "<HTML><body>x</body></html>";
    const std::string wide = "\xFF\xFE" + Wide("<!DOCTYPE html><html><p>x</p></HTML>\n") + "\xFF\xFE" + Wide("<html>");
    std::string chm = At(std::string(512, '\0'), 0, "ITSF" + Le32(3) + Le32(96) + Le32(1));
    chm = At(chm, 24, std::string("\x10\xFD\x01\x7C\xAA\x7B\xD0\x11\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC"
                                  "\x11\xFD\x01\x7C\xAA\x7B\xD0\x11\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC", 32));
    chm = At(At(chm, 96, Le32(510)), 104, Le32(4096) + Le32(0));
    const std::string hlp = Le32(0x00035F3F) + Le32(600) + Le32(0xFFFFFFFF) + Le32(4096);
    std::string ttf = Be32(0x00010000) + std::string("\x00\x04", 2) + std::string(6, '\0');
    for (const char* tag : {"cmap", "glyf", "head", "zzzz"}) ttf += std::string(tag) + Be32(0) + Be32(0) + Be32(1000);
    const std::string pst = At(At(At(std::string(512, 'p'), 0, "!BDN"), 10, "\x0E"), 168, Le32(8192));
    const std::string dbx = At(std::string("\xCF\xAD\x12\xFE\xC5\xFD\x74\x6F\x66\xE3\xD1\x11\x9A\x4E\x00\xC0", 16), 124, Le32(9000));
    std::string mdb = At(std::string(2048, 'h'), 0, std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    for (char type : {'\x01', '\x80', '\x05', '\x06'}) mdb += type + std::string(2047, 'r');
    const std::string mny = At(std::string(512, 'm'), 0, std::string("\x00\x01\x00\x00MSISAM Database", 19));
    const std::string one = "\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3" + std::string(100, 'o');
    return {pdf, rtf, html, wide, chm, hlp, ttf, pst, dbx, mdb, mny, one};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RawAnalyserList analysers = AnalysersOfFamily(RawFormatFamily::kDocuments);
    // No header or walk states more than the settings' largest carved file (and a walk its limit + 1).
    AnalyserFuzzBounds bounds;
    bounds.largestIdentified = 524288001u;
    bounds.largestLength = 524288001u;
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
