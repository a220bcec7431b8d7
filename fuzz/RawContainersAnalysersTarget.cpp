// The document-container and archive analysers over a memory device: Identify on every sector, the length walk from
// the first sector and from every hit. Seeds: one small file of each format.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "FuzzSeeds.h"
#include "RawAnalyserFuzzing.h"
#include "engine/model/RawFileType.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;


// Assembles small container and archive files as raw strings for seeds, then hands every fuzz
// input to the analysers of the container family. The helpers each return one header or a whole
// file, and VeltaFuzzSeeds joins them in on-disk order, so lengths and offsets written early
// describe bytes appended later. Strings with embedded zero bytes are built with an explicit
// length, because a bare literal would end at the first zero. Between inputs only the analyser
// list is kept; the bounds are set anew for each call.
std::string ZipEntry(const std::string& name, const std::string& data, const std::string& extra = "") {
    return "PK\x03\x04" + Le16(20) + Le16(0) + Le16(0) + Le32(0) + Le32(0) + Le32(static_cast<uint32_t>(data.size())) +
           Le32(static_cast<uint32_t>(data.size())) + Le16(static_cast<uint16_t>(name.size())) +
           Le16(static_cast<uint16_t>(extra.size())) + name + extra + data;
}
// The signature and 24 zero bytes put the name length at offset 28 and the extra length at 30; the
// fixed part is 46 bytes. Sizes and the local header offset stay zero.
std::string ZipCentral(const std::string& name, const std::string& extra = "") {
    return "PK\x01\x02" + std::string(24, '\0') + Le16(static_cast<uint16_t>(name.size())) +
           Le16(static_cast<uint16_t>(extra.size())) + std::string(14, '\0') + name + extra;
}
const std::string kZipEnd = "PK\x05\x06" + std::string(18, '\0');

// A compound file: header, one FAT sector, one directory sector of four entries, one stream sector.
std::string Compound(uint16_t shift, const std::u16string& e1) {
    // Shift 9 gives 512-byte sectors, shift 12 gives 4096. The header takes the first sector's
    // space, so sector n starts at (n + 1) * s.
    const size_t s = size_t{1} << shift;
    std::string h(512, '\0');
    h.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    h.replace(28, 2, Le16(0xFFFE));
    h.replace(30, 2, Le16(shift));
    h.replace(44, 4, Le32(1));
    h.replace(48, 4, Le32(1));
    h.replace(68, 4, Le32(0xFFFFFFFE));
    // The 109 slots fill bytes 76 to 511 exactly. Slot 0 says the FAT is in sector 0; the others
    // are marked free.
    for (int i = 0; i < 109; ++i) h.replace(76 + i * 4, 4, Le32(i == 0 ? 0 : 0xFFFFFFFF));
    h.resize(s, '\0');
    // One entry per sector: 0 is the FAT itself, 1 the directory and 2 the stream, the last two
    // being chains of a single sector.
    std::string fat = Le32(0xFFFFFFFD) + Le32(0xFFFFFFFE) + Le32(0xFFFFFFFE);
    while (fat.size() < s) fat += Le32(0xFFFFFFFF);
    std::string dir(s, '\0');
    // Directory entries are 128 bytes, so this names the second one, two bytes per UTF-16 unit;
    // its other fields stay zero.
    for (size_t k = 0; k < e1.size(); ++k) dir.replace(128 + 2 * k, 2, Le16(e1[k]));
    return h + fat + dir + std::string(s, 's');
}

// The size field counts the 7 fixed bytes too: six bytes of fields give a block of 13.
std::string RarBlock(uint8_t type, uint16_t flags, const std::string& fields) {
    return Le16(0) + std::string(1, static_cast<char>(type)) + Le16(flags) + Le16(static_cast<uint16_t>(7 + fields.size())) + fields;
}

// RAR 5: the marker, then headers of CRC32, size, type, flags and fields (vints below 128 are one byte each).
std::string Rar5Header(const std::string& body) {
    // The size byte counts the body alone, while the checksum covers the size byte and the body.
    // The body must stay below 128 bytes to fit a one-byte vint.
    const std::string sized = std::string(1, static_cast<char>(body.size())) + body;
    return Le32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sized.data()), static_cast<uInt>(sized.size())))) +
           sized;
}
std::string Rar5() {
    // The "f" is a separate string because "\x01f" would be read as one hex escape. "abc" is the
    // data area of 3 bytes that the file header announces.
    return std::string("Rar!\x1A\x07\x01\x00", 8) + Rar5Header(std::string("\x01\x00\x00", 3)) +
           Rar5Header(std::string("\x02\x02\x03\x00\x03\x20\x00\x01\x01", 9) + "f") + "abc" +
           Rar5Header(std::string("\x05\x00\x00", 3));
}

// The checksum a tar header block carries: its bytes summed with the field itself read as spaces.
std::string& WithTarChecksum(std::string& header) {
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    // The cast keeps bytes above 127 from being summed as negatives where char is signed.
    for (const char c : header) sum += static_cast<uint8_t>(c);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    // Six octal digits and the terminating zero replace seven bytes, leaving the eighth a space.
    // The largest sum, 512 * 255, still fits six digits.
    header.replace(148, 7, field, 7);
    return header;
}

// tar: a pax header whose size record sizes the next member, then a GNU sparse member with one extension block.
std::string PaxAndSparseTar() {
    std::string pax(512, '\0');
    pax.replace(0, 5, "a.pax");
    // Octal 12 is 10 bytes, the length of "10 size=5\n", whose leading 10 counts the whole record
    // including itself.
    pax.replace(124, 11, "00000000012");
    pax[156] = 'x';
    pax.replace(257, 5, "ustar");
    std::string file = pax;
    file[156] = '0';
    // The member's own size is zero, so only the pax record tells a reader that "hello" and its
    // padding come before the next header.
    file.replace(124, 11, "00000000000");
    std::string sparse = pax;
    sparse[156] = 'S';
    sparse.replace(124, 11, "00000000005");
    // Byte 482 is the GNU flag for a following extension block, here the 512 zero bytes placed
    // ahead of the data.
    sparse[482] = 1;
    return WithTarChecksum(pax) + "10 size=5\n" + std::string(502, '\0') + WithTarChecksum(file) + "hello" +
           std::string(507, '\0') + WithTarChecksum(sparse) + std::string(512, '\0') + "hello" + std::string(507 + 1024, '\0');
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    const std::string zip = ZipEntry("a.txt", "hello") + ZipCentral("a.txt") + kZipEnd;
    const std::string docx = ZipEntry("[Content_Types].xml", "<Types/>") + ZipEntry("word/_rels/document.xml.rels", "<r/>") +
                             ZipCentral("[Content_Types].xml") + kZipEnd;
    const std::string ut = "UT" + Le16(5) + std::string(5, '\x01');
    const std::string cdr = ZipEntry("mimetype", "application/x-cdr", ut) + ZipEntry("content.xml", "<c/>", ut) +
                            ZipCentral("mimetype", ut) + ZipCentral("content.xml", ut) + kZipEnd;
    const std::string rar = std::string("Rar!\x1A\x07\x00", 7) + RarBlock(0x73, 0, std::string(6, '\0')) +
                            RarBlock(0x74, 0x8000, Le32(3) + Le32(3) + "\x03" + Le32(0) + Le32(0) + "\x14\x30" + Le16(1) +
                                                       Le32(0x20) + "f") +
                            "abc" + std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7);
    std::string cab(512, '\0');
    cab.replace(0, 4, "MSCF");
    cab.replace(8, 4, Le32(700));
    cab.replace(24, 2, Le16(0x0103));
    // Flag 8 announces the zero-ended name. The five deflate bytes unpack to "abc", which the
    // trailing CRC32 and length of 3 match.
    const std::string gz = std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10) + "a.txt" + std::string(1, '\0') +
                           std::string("\x4B\x4C\x4A\x06\x00", 5) + Le32(0x352441C2) + Le32(3);
    std::string tar(512, '\0');
    tar.replace(0, 5, "a.txt");
    tar.replace(124, 11, "00000000005");
    tar.replace(257, 5, "ustar");
    tar += "hello" + std::string(507 + 1024, '\0');
    std::string lzh(24, '\0');
    // A level 0 header size leaves out its own first two bytes, so 22 stands for the 24 built
    // here.
    lzh[0] = 22;
    lzh.replace(2, 5, "-lh0-");
    lzh.replace(7, 4, Le32(3));
    lzh += "abc" + std::string(1, '\0');
    std::string wpd(512, '\0');
    wpd.replace(0, 4, "\xFFWPC");
    wpd.replace(8, 4, std::string("\x01\x0A\x02\x01", 4));
    wpd.replace(14, 4, std::string("\x00\x02\x05\x00", 4));
    wpd.replace(20, 4, Le32(1024));
    std::string word(512, 'w');
    word.replace(0, 4, std::string("\xDB\xA5\x2D\x00", 4));
    return {zip,  docx, cdr, Compound(9, u"WordDocument"), Compound(12, u"Workbook"), rar, cab, gz, tar, lzh, wpd, word,
            Rar5(), PaxAndSparseTar()};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RawAnalyserList analysers = AnalysersOfFamily(RawFormatFamily::kContainers);
    AnalyserFuzzBounds bounds;
    // This is 2^33 - 1, the most that eleven octal digits, as in the tar size fields above, can
    // express.
    bounds.largestLength = 8589934591ull;  // no walk states more than 8 GiB - 1
    return RunAnalysersOverInput(analysers, data, size, bounds);
}
