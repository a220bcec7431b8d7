// Header checks by file type, over headers written by real tools and over the rows no tool here writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raw/FileHeaderCheck.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::ReadFileBytes;
using velta::test::RunShell;

namespace {

// Runs CheckFileHeaderByType over 512-byte first sectors and compares its verdict with the
// expected one. The parameterised test has command-line tools write real files, then expects each
// sector to pass as its own type and fail as another. The plain tests build sectors by hand for
// signatures, search limits and stated sizes, and the last one pins which type numbers
// HasHeaderCheck reports. Sector turns the bytes into the buffer wherever the check is called, and
// the second argument is nullptr throughout. The enum names the type numbers the cases pass in.
enum : uint16_t {
    kBmp = 11, kCdr = 13, kDoc = 24, kDocx = 25, kGif = 34, kGz = 35, kHtml = 38, kIco = 39, kJpg = 40, kMkv = 45,
    kMts = 53, kNef = 54, kOle = 55, kOne = 56, kPng = 58, kPsd = 62, kRar = 66, kTif = 74, kWav = 77, kXls = 82,
    kZip = 84, kCr2 = 18, k3ds = 1, k3gp = 2, kMov = 48, kMp4 = 50,
};

// Cuts longer input to 512 bytes and pads shorter input with zeros. The check is handed a bare
// pointer with no length, so even a four-byte row needs a whole sector behind it.
std::vector<uint8_t> Sector(const std::string& bytes) {
    std::vector<uint8_t> s(512, 0);
    std::memcpy(s.data(), bytes.data(), std::min<size_t>(bytes.size(), 512));
    return s;
}

struct ToolCase {
    const char* file;
    const char* command;  // run in the scratch folder; makes file
    uint16_t type;
    // Has to be a type that has a header check: types without one accept any bytes, so the
    // negative expectation would fail.
    uint16_t otherType;   // a type the same header must fail
};

class HeaderFromTool : public ::testing::TestWithParam<ToolCase> {};

}  // namespace

TEST_P(HeaderFromTool, PassesOwnTypeFailsAnother) {
    const ToolCase& c = GetParam();
    const std::string tool = std::string(c.command).substr(0, std::string(c.command).find(' '));
    ASSERT_TRUE(velta::test::ToolsInstalled({tool.c_str()}));
    const std::string dir = velta::test::ScratchDir("h");
    // The commands use relative names, so the cd comes first. Joined with &&, a failed cd stops
    // the chain and gives a non-zero status instead of writing files elsewhere.
    ASSERT_EQ(RunShell("cd '" + dir + "' && " + c.command + " >/dev/null 2>&1"), 0) << c.command;
    const std::string bytes = ReadFileBytes(dir + "/" + c.file);
    // An empty file would become a sector of zeros and fail below as if the header were wrong.
    ASSERT_FALSE(bytes.empty());
    const std::vector<uint8_t> s = Sector(bytes);
    // The real file size goes in because some checks, BMP among them, compare it with the size
    // stated in the header.
    EXPECT_TRUE(CheckFileHeaderByType(s.data(), nullptr, c.type, bytes.size())) << c.file;
    EXPECT_FALSE(CheckFileHeaderByType(s.data(), nullptr, c.otherType, bytes.size())) << c.file;
}

// The case name joins file and type, since a.zip appears twice and gtest needs unique names. The
// second a.zip row shows that an ordinary ZIP passes as kDocx, so the contents are not looked at.
// gzip replaces t.txt with t.txt.gz, hence that file name.
INSTANTIATE_TEST_SUITE_P(
    Tools, HeaderFromTool,
    ::testing::Values(ToolCase{"a.jpg", "convert -size 16x16 xc:red a.jpg", kJpg, kPng},
                      ToolCase{"a.png", "convert -size 16x16 xc:red a.png", kPng, kJpg},
                      ToolCase{"a.gif", "convert -size 16x16 xc:red a.gif", kGif, kBmp},
                      ToolCase{"a.bmp", "convert -size 16x16 xc:red a.bmp", kBmp, kIco},
                      ToolCase{"a.psd", "convert -size 16x16 xc:red a.psd", kPsd, kPng},
                      ToolCase{"a.ico", "convert -size 16x16 xc:red a.ico", kIco, kBmp},
                      ToolCase{"a.zip", "echo hi > t.txt && zip -q a.zip t.txt", kZip, kGz},
                      ToolCase{"a.zip", "echo hi > t.txt && zip -q a.zip t.txt", kDocx, kRar},
                      ToolCase{"t.txt.gz", "echo hi > t.txt && gzip -n t.txt", kGz, kZip},
                      ToolCase{"a.wav",
                               "python3 -c \"import wave;w=wave.open('a.wav','wb');w.setnchannels(1);w.setsampwidth(2);"
                               "w.setframerate(8000);w.writeframes(bytes(800));w.close()\"",
                               kWav, 10}),
    [](const auto& info) { return velta::test::CaseName(info.param.file) + "_type" + std::to_string(info.param.type); });

// Each row is one sector start, the type asked about and the expected verdict. Literals with zero
// bytes inside carry an explicit length, because construction from a plain char pointer stops at
// the first zero: "MM\0*" would shrink to "MM".
TEST(HeaderCheck, HandBuiltRows) {
    struct Row {
        std::string bytes;
        uint16_t type;
        bool pass;
    };
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const std::string one("\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3", 16);
    std::string mkv("\x1A\x45\xDF\xA3", 4);
    // Puts the DocType element (ID 42 82, length 8) at offset 40, away from the signature, so the
    // check has to search for it.
    mkv.resize(40, '\0');
    mkv += std::string("\x42\x82\x88", 3) + "matroska";
    std::string lateMkv("\x1A\x45\xDF\xA3", 4);
    lateMkv.resize(502, '\0');
    lateMkv += std::string("\x42\x82\x88", 3) + "matro";  // only the start of the pattern fits before 512
    std::string lateHtml = "<!-- a comment -->";
    // The tag starts at 504, the last start that passes. One byte later, at 505, it fails although
    // its six bytes would still end at 511, inside the sector; the limit is on where the tag
    // starts.
    lateHtml.resize(504, ' ');
    lateHtml += "<html>";
    std::string tooLateHtml = "<!-- a comment -->";
    tooLateHtml.resize(505, ' ');
    tooLateHtml += "<html>";
    const std::string atom("\0\0\0\x10", 4);  // the size of a 16-byte atom
    std::string ts(512, '\0');
    // Transport stream sync bytes 192 apart, each after a 4-byte prefix: 4 and 4 + 192 = 196.
    ts[4] = 0x47;
    ts[196] = 0x47;
    // The two kCr2 rows differ only in the little-endian directory offset: 16 passes, 8 fails. The
    // kTif, 0, 85 and 1000 rows pass on arbitrary text because types without a check are let
    // through.
    for (const Row& r : {Row{std::string("Rar!\x1A\x07\x00", 7), kRar, true}, Row{"Rar!\x1A\x07\x02", kRar, false},
                         Row{std::string("II*\0\x10\0\0\0", 8), kCr2, true}, Row{std::string("II*\0\x08\0\0\0", 8), kCr2, false},
                         Row{std::string("MM\0*\0\0\0\x08", 8), kNef, true}, Row{one, kOne, true}, Row{ole, kOne, false},
                         Row{ole, kOle, true}, Row{ole, kXls, true}, Row{ole, kDoc, true}, Row{"RIFFxxxxCDR", kCdr, true},
                         Row{"PK\x03\x04", kCdr, true}, Row{mkv, kMkv, true}, Row{lateMkv, kMkv, false},
                         Row{"<HtMl>", kHtml, true}, Row{"<!doctype html>", kHtml, true}, Row{lateHtml, kHtml, true},
                         Row{tooLateHtml, kHtml, false}, Row{" <html>", kHtml, false}, Row{ts, kMts, true},
                         Row{std::string("\xFF\xD8\xFF\xE1\0\0exif", 10), kJpg, true},
                         Row{std::string("\xFF\xD8\xFF\xE1\0\0exif", 10), kPng, false},
                         Row{std::string("\xFF\xD8\xFF\xDB", 4), kJpg, true},
                         Row{std::string("\xFF\xD8\xFF\xE0\0\0XXXX", 10), kJpg, true}, Row{"anything", kTif, true},
                         Row{"anything", 0, true}, Row{"anything", 85, true}, Row{"anything", 1000, true},
                         // ISO media: QuickTime takes any top-level atom in any case, but a file type only
                         // with its own brand; MP4 and 3GPP brands in any case.
                         Row{atom + "FrEe", kMov, true}, Row{atom + "ftypqt  ", kMov, true},
                         Row{atom + "FTYPqt  ", kMov, false}, Row{atom + "ftypisom", kMov, false},
                         Row{atom + "ftypISOM", kMp4, true}, Row{atom + "ftyp3gp4", kMp4, false},
                         Row{atom + "FTYP3GP5", k3gp, true}, Row{atom + "ftyp3gp6", k3gp, true}}) {
        const std::vector<uint8_t> s = Sector(r.bytes);
        // The size passed is 0, so BMP and 3DS, whose stated sizes are compared, are tested
        // separately in SizesMustAgree.
        EXPECT_EQ(CheckFileHeaderByType(s.data(), nullptr, r.type, 0), r.pass) << r.type << " " << r.bytes.substr(0, 12);
    }
}

TEST(HeaderCheck, SizesMustAgree) {
    std::string bmp("BM\x00\x10\x00\x00\0\0\0\0", 10);  // 4096 bytes
    const std::vector<uint8_t> s = Sector(bmp);
    EXPECT_TRUE(CheckFileHeaderByType(s.data(), nullptr, kBmp, 4096));
    EXPECT_FALSE(CheckFileHeaderByType(s.data(), nullptr, kBmp, 4097));
    // The low 32 bits of this size are again 4096, so a comparison that truncated the file size to
    // the header field's width would wrongly pass.
    EXPECT_FALSE(CheckFileHeaderByType(s.data(), nullptr, kBmp, 4096 + (uint64_t{1} << 32)));
    // The main chunk states a little-endian length of 0x100 = 256, and a second chunk header sits
    // at offset 16. A file of 256 bytes holds the stated length, one of 255 does not.
    std::string m3ds("MM\x00\x01\x00\x00", 6);
    m3ds.resize(16, '\0');
    m3ds += std::string("==\x10\0\0\0", 6);
    const std::vector<uint8_t> t = Sector(m3ds);
    EXPECT_TRUE(CheckFileHeaderByType(t.data(), nullptr, k3ds, 256));
    EXPECT_FALSE(CheckFileHeaderByType(t.data(), nullptr, k3ds, 255));
}

TEST(HeaderCheck, ExactlyTheCheckedTypes) {
    // Keep this ascending: the loop below collects types in rising order, and vector equality
    // compares position by position.
    const std::vector<uint16_t> checked = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 13, 16, 18, 21, 24, 25, 32, 33,
                                           34, 35, 37, 38, 39, 40, 42, 45, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                                           58, 59, 60, 61, 62, 65, 66, 68, 69, 71, 76, 77, 78, 79, 81, 82, 83, 84};
    // Catches a slip in editing the list itself before it is compared with the code.
    ASSERT_EQ(checked.size(), 54u);
    std::vector<uint16_t> ours;
    // Runs far past 84, the highest listed type, so a check added for a higher number below 2100
    // also shows up as a difference.
    for (uint16_t t = 0; t < 2100; ++t) {
        if (HasHeaderCheck(t)) ours.push_back(t);
    }
    EXPECT_EQ(ours, checked);
}
