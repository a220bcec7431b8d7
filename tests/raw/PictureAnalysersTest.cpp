// The picture analysers (TIFF and camera raw, raster pictures, JPEG) on ImageMagick's and libjpeg-turbo's files, on
// the synthetic camera and program files of the samples script, on hostile headers, and end to end through
// velta-probe carve.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "CarvingFixtures.h"
#include "engine/model/CScanSettings.h"
#include "raw/SectorWindowReader.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Measured;
using velta::test::OnlyAnalyserForType;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

const velta::test::SampleFamily& kPictures = velta::test::kPictureSamples;

std::string PictureSample(const std::string& name) { return velta::test::FamilySample(kPictures, name); }

// The registry's analyser of code measured on bytes over device (or a device of just the bytes).
Measured Measure(int code, const std::string& bytes, MemoryDevice& device) {
    auto analyser = OnlyAnalyserForType(static_cast<uint32_t>(code));
    if (!analyser) return {};
    return velta::test::MeasureFirstHit(*analyser, device, bytes);
}

Measured Measure(int code, const std::string& bytes) {
    MemoryDevice device(bytes);
    return Measure(code, bytes, device);
}

// Fields in either byte order, written into a file being built.
class Builder {
public:
    explicit Builder(bool bigEndian, size_t size = 0) : m_big(bigEndian), m_bytes(size, '\0') {}
    Builder& Put(size_t at, const std::string& bytes) {
        if (m_bytes.size() < at + bytes.size()) m_bytes.resize(at + bytes.size(), '\0');
        m_bytes.replace(at, bytes.size(), bytes);
        return *this;
    }
    Builder& U16(size_t at, uint16_t v) { return Put(at, m_big ? velta::test::Be16(v) : velta::test::Le16(v)); }
    Builder& U32(size_t at, uint32_t v) { return Put(at, m_big ? velta::test::Be32(v) : velta::test::Le32(v)); }
    const std::string& bytes() const { return m_bytes; }

private:
    bool m_big;
    std::string m_bytes;
};

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A TIFF header naming IFD0, and directories at their offsets; a SHORT value of count 1 stands in the first two
// bytes of the value field.
Builder Tiff(bool bigEndian, uint32_t ifd0, size_t size = 0) {
    Builder b(bigEndian, size);
    b.Put(0, bigEndian ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4)).U32(4, ifd0);
    return b;
}
void Ifd(Builder& b, size_t at, const std::vector<Entry>& entries, uint32_t next = 0) {
    b.U16(at, static_cast<uint16_t>(entries.size()));
    size_t p = at + 2;
    for (const Entry& e : entries) {
        b.U16(p, e.tag).U16(p + 2, e.type).U32(p + 4, e.count);
        if (e.type == 3 && e.count == 1) b.U16(p + 8, static_cast<uint16_t>(e.value)).U16(p + 10, 0);
        else b.U32(p + 8, e.value);
        p += 12;
    }
    b.U32(p, next);
}

constexpr int kTif = 74, kNef = 54, kCr2 = 18, kCrw = 19, kBmp = 11, kGif = 34, kPng = 58, kIco = 39, kPsd = 62,
              kPsp = 63, kCpt = 17, kJpg = 40;

// --- samples: every one measured to its own size -------------------------------------------------------------

struct SampleCase {
    const char* sample;
    int analyser;
    uint32_t type;
};

class PictureSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(PictureSamples, MeasuredToTheFileSize) {
    const std::string file = PictureSample(GetParam().sample);
    ASSERT_FALSE(file.empty());
    const Measured m = Measure(GetParam().analyser, file + std::string(5000, '\x42'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.identifiedType, GetParam().type);
    EXPECT_EQ(m.size, file.size());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, PictureSamples,
    ::testing::Values(SampleCase{"picture-ii.tif", kTif, 74}, SampleCase{"picture-mm.tif", kTif, 74},
                      SampleCase{"picture-strips.tif", kTif, 74}, SampleCase{"picture-pages.tif", kTif, 74},
                      SampleCase{"camera.nef", kNef, 54}, SampleCase{"camera.cr2", kCr2, 18},
                      SampleCase{"camera.crw", kCrw, 19}, SampleCase{"picture-core.bmp", kBmp, 11},
                      SampleCase{"picture-os2-short.bmp", kBmp, 11}, SampleCase{"picture-v3.bmp", kBmp, 11},
                      SampleCase{"picture-v2info.bmp", kBmp, 11}, SampleCase{"picture-v3info.bmp", kBmp, 11},
                      SampleCase{"picture-os2.bmp", kBmp, 11}, SampleCase{"picture-v4.bmp", kBmp, 11},
                      SampleCase{"picture-v5.bmp", kBmp, 11}, SampleCase{"picture.gif", kGif, 34},
                      SampleCase{"picture-anim.gif", kGif, 34}, SampleCase{"picture.png", kPng, 58},
                      SampleCase{"picture-gradient.png", kPng, 58}, SampleCase{"picture.ico", kIco, 39},
                      SampleCase{"picture-two.ico", kIco, 39}, SampleCase{"picture.psd", kPsd, 62},
                      SampleCase{"picture-rle.psd", kPsd, 62}, SampleCase{"picture.psp", kPsp, 63},
                      SampleCase{"picture.cpt", kCpt, 17}, SampleCase{"photo-optimized.jpg", kJpg, 40},
                      SampleCase{"photo-extended.jpg", kJpg, 40}, SampleCase{"photo-progressive.jpg", kJpg, 40},
                      SampleCase{"photo-progressive-restarts.jpg", kJpg, 40},
                      SampleCase{"photo-component-scans.jpg", kJpg, 40},
                      // Its tables and scan headers alone are more than 8 x 8 x 3 bytes.
                      SampleCase{"photo-tiny-progressive.jpg", kJpg, 40}, SampleCase{"photo-jpegtran.jpg", kJpg, 40},
                      SampleCase{"photo-arithmetic.jpg", kJpg, 40},
                      SampleCase{"photo-arithmetic-progressive.jpg", kJpg, 40}),
    [](const auto& info) { return velta::test::CaseName(info.param.sample); });

// A walk that runs into the end of what the device holds (the scan's ring, or a device cut short) leaves the hit
// without a length: the tree measures it again over the whole device, and a cut file is never listed.
class CutSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(CutSamples, NoLengthPastTheDeviceEnd) {
    const std::string file = PictureSample(GetParam().sample);
    ASSERT_FALSE(file.empty());
    const std::string cut = file.substr(0, file.size() / 2 / 512 * 512);
    MemoryDevice device(cut);
    const Measured m = Measure(GetParam().analyser, file, device);
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CutSamples,
    ::testing::Values(SampleCase{"picture-ii.tif", kTif, 74}, SampleCase{"picture-pages.tif", kTif, 74},
                      SampleCase{"camera.nef", kNef, 54}, SampleCase{"camera.cr2", kCr2, 18},
                      SampleCase{"camera.crw", kCrw, 19}, SampleCase{"picture.gif", kGif, 34},
                      SampleCase{"picture.png", kPng, 58}, SampleCase{"picture.psd", kPsd, 62},
                      SampleCase{"picture-rle.psd", kPsd, 62}, SampleCase{"picture.psp", kPsp, 63},
                      SampleCase{"picture.cpt", kCpt, 17}),
    [](const auto& info) { return velta::test::CaseName(info.param.sample); });

TEST(PictureSamples, BigEndianTiffMeasuresAsLittleEndian) {
    const std::string ii = PictureSample("picture-ii.tif"), mm = PictureSample("picture-mm.tif");
    ASSERT_EQ(ii.substr(0, 2), "II");
    ASSERT_EQ(mm.substr(0, 2), "MM");
    // libtiff puts the directory behind the strips: a size from the strips alone would stop before it.
    const uint32_t ifd0 = static_cast<uint8_t>(ii[4]) | static_cast<uint8_t>(ii[5]) << 8 | static_cast<uint8_t>(ii[6]) << 16;
    ASSERT_GT(ifd0, ii.size() / 2);
    EXPECT_EQ(Measure(kTif, ii).size, Measure(kTif, mm).size);
    EXPECT_EQ(Measure(kTif, mm).size, mm.size());
}

TEST(PictureSamples, JpegsCarryTheFramesTheirNamesSay) {
    // The table above measures each of them; here each holds the frame it stands for, before its first scan.
    const std::pair<const char*, uint8_t> frames[] = {
        {"photo-optimized.jpg", 0xC0}, {"photo-extended.jpg", 0xC1}, {"photo-progressive.jpg", 0xC2},
        {"photo-progressive-restarts.jpg", 0xC2}, {"photo-component-scans.jpg", 0xC2},
        {"photo-tiny-progressive.jpg", 0xC2}, {"photo-jpegtran.jpg", 0xC2}, {"photo-arithmetic.jpg", 0xC9},
        {"photo-arithmetic-progressive.jpg", 0xCA}};
    for (const auto& [name, frame] : frames) EXPECT_EQ(velta::test::JpegFrameMarker(PictureSample(name)), frame) << name;
    // Restart markers in the one, a first scan of one component in the other.
    EXPECT_NE(PictureSample("photo-progressive-restarts.jpg").find("\xFF\xD0"), std::string::npos);
    const std::string scans = PictureSample("photo-component-scans.jpg");
    EXPECT_EQ(scans[scans.find("\xFF\xDA") + 4], '\x01');
}

TEST(PictureSamples, BitmapsCarryTheInfoHeadersTheirNamesSay) {
    // The table above measures each of them; here each is what its name claims.
    const std::pair<const char*, uint32_t> headers[] = {{"picture-core.bmp", 12}, {"picture-os2-short.bmp", 16},
                                                        {"picture-v3.bmp", 40},   {"picture-v2info.bmp", 52},
                                                        {"picture-v3info.bmp", 56}, {"picture-os2.bmp", 64},
                                                        {"picture-v4.bmp", 108},  {"picture-v5.bmp", 124}};
    for (const auto& [name, size] : headers) {
        const std::string bmp = PictureSample(name);
        ASSERT_GT(bmp.size(), 18u) << name;
        EXPECT_EQ(static_cast<uint8_t>(bmp[14]), size) << name;
    }
}

// --- headers built to show the rules and the bounds -----------------------------------------------------------

struct LayoutCase {
    const char* name;
    int analyser;
    std::function<std::string()> bytes;
    bool identified;
    uint64_t size;
    uint32_t type = 0;  // checked when not 0
};

class PictureLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayouts, Measured) {
    const LayoutCase& c = GetParam();
    const std::string bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    const Measured m = Measure(c.analyser, bytes);
    EXPECT_EQ(m.identified, c.identified);
    EXPECT_EQ(m.size, c.size);
    if (c.type != 0) {
        EXPECT_EQ(m.identifiedType, c.type);
    }
}

// A one-strip TIFF: directory at 8, strip values inline.
std::string InlineStripTiff(bool big, std::vector<Entry> extra = {}) {
    Builder b = Tiff(big, 16, 2000);
    std::vector<Entry> e = {{256, 3, 1, 10}, {257, 3, 1, 10}, {273, 4, 1, 1000}, {279, 4, 1, 700}};
    e.insert(e.end(), extra.begin(), extra.end());
    Ifd(b, 16, e);
    return b.bytes();
}

// NEF: IFD0 at 8 with a maker at 200 and SubIFDs; the raw directory at 400 names one strip.
std::string Nef(const std::string& make, uint32_t subIfdCount, uint32_t rawEnd, uint32_t rawSubfile = 0) {
    Builder b = Tiff(true, 8, 4096);
    Ifd(b, 8, {{271, 2, static_cast<uint32_t>(make.size() + 1), 200}, {330, 4, subIfdCount, subIfdCount == 1 ? 400u : 300u}});
    b.Put(200, make);
    b.U32(300, 350).U32(304, 400);
    Ifd(b, 400, {{254, 4, 1, rawSubfile}, {273, 4, 1, 1024}, {279, 4, 1, rawEnd - 1024}});
    if (rawEnd <= 4096) b.Put(rawEnd - 1, "\x01");
    return b.bytes();
}

std::string Cr2(const std::string& make, uint16_t makeType = 2) {
    Builder b(false, 3000);
    b.Put(0, std::string("II\x2A\0", 4)).U32(4, 16).Put(8, "CR\x02").U32(12, 500);
    Ifd(b, 16, {{271, makeType, static_cast<uint32_t>(make.size() + 1), make.size() + 1 > 4 ? 200u : 0u}});
    if (make.size() + 1 > 4) b.Put(200, make);
    else b.Put(16 + 2 + 8, make);
    Ifd(b, 500, {{273, 3, 1, 1000}, {279, 4, 1, 2000}});
    return b.bytes();
}

// A bitmap of 600 bytes: a 10 x 10 picture of 24 bits under an info header of the size given, its pixels right
// after the headers.
Builder Bmp(uint32_t infoHeader) {
    Builder b(false, 600);
    b.Put(0, "BM").U32(2, 600).U32(10, 14 + infoHeader).U32(14, infoHeader);
    if (infoHeader == 12) return b.U16(18, 10).U16(20, 10).U16(22, 1).U16(24, 24);
    return b.U32(18, 10).U32(22, 10).U16(26, 1).U16(28, 24);
}

std::string Gif(uint8_t screenPacked, size_t tableBytes) {
    std::string s = "GIF89a";
    s += std::string("\x10\x00\x10\x00", 4) + static_cast<char>(screenPacked) + std::string(2, '\0');
    s += std::string(tableBytes, '\x07') + "\x3B" + std::string(600, '\x55');
    return s;
}

// PNG chunks of the gradient sample, with one length changed.
std::string PngWithLength(const std::string& png, const std::string& chunkType, uint32_t length) {
    std::string s = png;
    size_t p = 8;
    while (p + 8 <= s.size()) {
        const uint32_t n = static_cast<uint8_t>(s[p]) << 24 | static_cast<uint8_t>(s[p + 1]) << 16 |
                           static_cast<uint8_t>(s[p + 2]) << 8 | static_cast<uint8_t>(s[p + 3]);
        if (s.substr(p + 4, 4) == chunkType) {
            s.replace(p, 4, velta::test::Be32(length));
            return s;
        }
        p += n + 12;
    }
    return {};
}

size_t ChunkAt(const std::string& png, const std::string& chunkType) {
    size_t p = 8;
    while (p + 8 <= png.size()) {
        if (png.substr(p + 4, 4) == chunkType) return p;
        p += (static_cast<uint8_t>(png[p]) << 24 | static_cast<uint8_t>(png[p + 1]) << 16 |
              static_cast<uint8_t>(png[p + 2]) << 8 | static_cast<uint8_t>(png[p + 3])) + 12;
    }
    return 0;
}

std::string Icon(uint16_t kind, uint16_t images, uint32_t imageSize, uint8_t reserved = 0) {
    Builder b(false, 512);
    b.U16(2, kind).U16(4, images);
    for (uint32_t k = 0; k < images && 6 + 16 * k + 16 <= 512; ++k) {
        b.Put(6 + 16 * k + 3, std::string(1, static_cast<char>(reserved)));
        b.U16(6 + 16 * k + 6, 32).U32(6 + 16 * k + 8, imageSize).U32(6 + 16 * k + 12, 6 + 16 * images);
    }
    return b.bytes();
}

std::string Psd(uint16_t compression, uint16_t channels = 3) {
    Builder b(true, 4096);
    b.Put(0, "8BPS").U16(4, 1).U16(12, channels).U32(14, 4).U32(18, 8).U16(22, 8);
    b.U32(26, 0).U32(30, 10).U32(44, 0).U16(48, compression);  // no colour data, 10 bytes of resources, no layers
    // RLE: a table of channels × height counts of 16 bits, each row 5 bytes.
    for (int k = 0; k < channels * 4; ++k) b.U16(50 + 2 * k, 5);
    return b.bytes();
}

// PSP: the signature, the version, blocks of the lengths given, then tail bytes that are no block.
std::string Psp(std::vector<uint32_t> blockLengths, size_t tail = 700) {
    std::string s = std::string("Paint Shop Pro Image File\n\x1A", 27) + std::string(5, '\0') + std::string("\x05\0\0\0", 4);
    for (uint32_t n : blockLengths) s += std::string("~BK\0\x01\0", 6) + velta::test::Le32(n) + std::string(n, 'p');
    return s + std::string(tail, '\x33');
}

// CPT: two objects in the table at 316; the last one at 1000; its link at 1032 may move the pointer pair.
std::string Cpt(uint32_t objects, uint32_t link, bool pointers) {
    Builder b(false, 3000);
    b.Put(0, "CPT9FILE").U32(40, objects).U32(52, 316).U32(316, 600).U32(324, 1000);
    b.U32(1032, link);
    const size_t d = link != 0 ? 1000 + 60 + link : 1060;
    b.U32(1060, link);
    if (pointers) b.U32(d, 1200).U32(d + 4, 1).U32(1192, 1500).U32(1196, 700);
    return b.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PictureLayouts,
    ::testing::Values(
        LayoutCase{"TiffInlineStripValues", kTif, [] { return InlineStripTiff(false); }, true, 1700},
        LayoutCase{"TiffInlineStripValuesBigEndian", kTif, [] { return InlineStripTiff(true); }, true, 1700},
        LayoutCase{"TiffWithoutStripByteCountsGetsNoSize", kTif,
                   [] {
                       Builder b = Tiff(false, 16, 2000);
                       Ifd(b, 16, {{256, 3, 1, 10}, {273, 4, 1, 1000}});
                       return b.bytes();
                   },
                   true, 0},
        LayoutCase{"TiffTwoShortStripsInTheValueField", kTif,
                   [] {
                       Builder b = Tiff(false, 16, 3000);
                       Ifd(b, 16, {{273, 3, 2, 0}, {279, 3, 2, 0}});
                       b.U16(16 + 2 + 8, 1000).U16(16 + 2 + 10, 2000).U16(16 + 14 + 8, 300).U16(16 + 14 + 10, 500);
                       return b.bytes();
                   },
                   true, 2500},
        LayoutCase{"TiffDirectoryAfterTheStrips", kTif,
                   [] {
                       Builder b = Tiff(true, 1600, 1700);
                       Ifd(b, 1600, {{273, 4, 1, 8}, {279, 4, 1, 1500}});  // ends at 1600 + 2 + 24 + 4
                       return b.bytes();
                   },
                   true, 1630},
        LayoutCase{"TiffChainThatComesBackEnds", kTif,
                   [] {
                       Builder b = Tiff(false, 16, 2000);
                       Ifd(b, 16, {{273, 4, 1, 1000}, {279, 4, 1, 10}}, 100);
                       Ifd(b, 100, {{273, 4, 1, 1200}, {279, 4, 1, 10}}, 16);
                       return b.bytes();
                   },
                   true, 1210},
        LayoutCase{"TiffStripPastTheLargestFileGetsNoSize", kTif,
                   [] {
                       Builder b = Tiff(false, 16, 2000);
                       Ifd(b, 16, {{273, 4, 1, 0xFFFFFF00u}, {279, 4, 1, 0x1000}});
                       return b.bytes();
                   },
                   true, 0},
        LayoutCase{"TiffFirstDirectoryPastTheLargestFile", kTif, [] { return Tiff(false, 0xF0000000u, 600).bytes(); },
                   true, 0},
        LayoutCase{"TiffTooManyEntries", kTif,
                   [] {
                       Builder b = Tiff(false, 16, 8000);
                       b.U16(16, 513);
                       return b.bytes();
                   },
                   true, 0},
        LayoutCase{"NefMeasuredToTheRawStrip", kNef, [] { return Nef("NIKON CORPORATION", 2, 3000); }, true, 3000,
                   54},
        // A TIFF whose first directory lies at 8 is typed NEF all the same, and gets no size.
        LayoutCase{"NefOtherMakeGetsNoSize", kNef, [] { return Nef("Pentax", 2, 3000); }, true, 0, 54},
        LayoutCase{"NefMakeInOtherCaseGetsNoSize", kNef, [] { return Nef("Nikon", 2, 3000); }, true, 0},
        // The value of a single SubIFD is still taken as the address of an array: its second element, read inside
        // the directory, names no raw directory here.
        LayoutCase{"NefSingleSubIfdIsReadAsAnArray", kNef, [] { return Nef("NIKON", 1, 3000); }, true, 0},
        LayoutCase{"NefRawStripPast200MiBGetsNoSize", kNef, [] { return Nef("NIKON", 2, 209715201); }, true, 0},
        LayoutCase{"NefRawDirectoryOfAPreviewGetsNoSize", kNef, [] { return Nef("NIKON", 2, 3000, 1); }, true, 0},
        LayoutCase{"Cr2MeasuredToTheRawStrip", kCr2, [] { return Cr2("Canon"); }, true, 3000, 18},
        LayoutCase{"Cr2OtherMakeGetsNoSize", kCr2, [] { return Cr2("Nikon"); }, true, 0},
        LayoutCase{"Cr2ShortMakeIsNotCompared", kCr2, [] { return Cr2("Xy"); }, true, 3000},
        LayoutCase{"Cr2MakeOfUnknownFieldTypeGetsNoSize", kCr2, [] { return Cr2("Canon", 14); }, true, 0},
        // A V4 header of a 10 x 10 24-bit picture whose pixels follow the headers; then each field gone wrong.
        LayoutCase{"BmpV4HeaderSizeFromTheHeader", kBmp, [] { return Bmp(108).bytes(); }, true, 600},
        LayoutCase{"BmpTopDownPictureIsTaken", kBmp, [] { return Bmp(108).U32(22, 0xFFFFFFF6u).bytes(); }, true, 600},
        LayoutCase{"BmpCoreHeaderSizeFromTheHeader", kBmp, [] { return Bmp(12).bytes(); }, true, 600},
        LayoutCase{"BmpOtherHeaderSizeIsNotRecognised", kBmp, [] { return Bmp(20).bytes(); }, false, 0},
        LayoutCase{"BmpTwoPlanesAreNoPicture", kBmp, [] { return Bmp(108).U16(26, 2).bytes(); }, false, 0},
        LayoutCase{"BmpCoreHeaderTwoPlanesAreNoPicture", kBmp, [] { return Bmp(12).U16(22, 2).bytes(); }, false, 0},
        LayoutCase{"BmpDepthOfThreeBitsIsNoPicture", kBmp, [] { return Bmp(64).U16(28, 3).bytes(); }, false, 0},
        LayoutCase{"BmpWidthZeroIsNoPicture", kBmp, [] { return Bmp(52).U32(18, 0).bytes(); }, false, 0},
        LayoutCase{"BmpNegativeWidthIsNoPicture", kBmp, [] { return Bmp(56).U32(18, 0xFFFFFFF6u).bytes(); }, false, 0},
        LayoutCase{"BmpCoreHeightZeroIsNoPicture", kBmp, [] { return Bmp(12).U16(20, 0).bytes(); }, false, 0},
        LayoutCase{"BmpPixelsInsideTheHeadersAreNoPicture", kBmp, [] { return Bmp(16).U32(10, 20).bytes(); }, false, 0},
        LayoutCase{"BmpPixelsPastTheFileAreNoPicture", kBmp, [] { return Bmp(108).U32(10, 600).bytes(); }, false, 0},
        // The two headers written most are taken on the file header alone, as they always were.
        LayoutCase{"BmpV3HeaderTakenOnTheFileHeader", kBmp, [] { return Bmp(40).U16(26, 0).bytes(); }, true, 600},
        LayoutCase{"BmpSizeBelowItsHeadersIsNotRecognised", kBmp,
                   [] { return Builder(false, 600).Put(0, "BM").U32(2, 40).U32(14, 40).bytes(); }, false, 0},
        LayoutCase{"BmpSizeFromTheHeader", kBmp,
                   [] { return Builder(false, 600).Put(0, "BM").U32(2, 123456).U32(14, 124).bytes(); }, true, 123456},
        LayoutCase{"GifWithoutImages", kGif, [] { return Gif(0x80 | 2, 24); }, true, 14 + 24},
        LayoutCase{"GifWithoutImagesOrTable", kGif, [] { return Gif(0x00, 0); }, true, 14},
        LayoutCase{"GifOtherBlockFails", kGif, [] { return Gif(0x00, 0).replace(13, 1, "\x44"); }, true, 0},
        LayoutCase{"PngFirstChunkNotIhdr", kPng,
                   [] { return PictureSample("picture-gradient.png").replace(12, 4, "IHDX"); }, true, 0},
        LayoutCase{"PngWidthZero", kPng,
                   [] { return PictureSample("picture-gradient.png").replace(16, 4, std::string(4, '\0')); }, true, 0},
        LayoutCase{"PngHeightFrom2To31", kPng,
                   [] { return PictureSample("picture-gradient.png").replace(20, 4, std::string("\x80\0\0\0", 4)); },
                   true, 0},
        LayoutCase{"PngDamageBeforeImageDataGetsNoSize", kPng,
                   [] { return PngWithLength(PictureSample("picture-gradient.png"), "IDAT", 0x7FFFFFFF); }, true, 0},
        LayoutCase{"PngDamageAfterImageDataCutsThere", kPng,
                   [] { return PngWithLength(PictureSample("picture-gradient.png"), "IEND", 0x7FFFFFFF); }, true,
                   ChunkAt(PictureSample("picture-gradient.png"), "IEND")},
        LayoutCase{"IcoDirectorySum", kIco, [] { return Icon(1, 3, 1000); }, true, 6 + 3 * 1016, 39},
        LayoutCase{"CursorTyped21", kIco, [] { return Icon(2, 1, 300); }, true, 6 + 316, 21},
        // The whole directory must lie in the sector given: 31 entries at most.
        LayoutCase{"IcoThirtyOneEntries", kIco, [] { return Icon(1, 31, 10); }, true, 6 + 31 * 26},
        LayoutCase{"IcoFortyEntriesAreRefused", kIco, [] { return Icon(1, 40, 10); }, false, 0},
        LayoutCase{"IcoCount40000IsRefused", kIco, [] { return Icon(1, 40000, 10); }, false, 0},
        LayoutCase{"IcoSumAbove1MiBIsRefusedAfterTyping", kIco, [] { return Icon(1, 2, 600000); }, false, 0, 39},
        LayoutCase{"IcoReservedByteSet", kIco, [] { return Icon(1, 1, 10, 1); }, false, 0},
        LayoutCase{"PsdRawImageData", kPsd, [] { return Psd(0); }, true, 50 + 8 * 3 * 8 * 4 / 8},
        LayoutCase{"PsdRleByteCountTable", kPsd, [] { return Psd(1); }, true, 50 + 24 + 12 * 5},
        LayoutCase{"PsdOtherCompressionGetsNoSize", kPsd, [] { return Psd(2); }, true, 0},
        LayoutCase{"PsdWithoutChannelsGetsNoSize", kPsd, [] { return Psd(0, 0); }, true, 0},
        LayoutCase{"PspChainOfBlocks", kPsp, [] { return Psp({100, 300, 200}); }, true, 36 + 3 * 10 + 600},
        LayoutCase{"PspChainEndingBefore512GetsNoSize", kPsp, [] { return Psp({100, 200}); }, true, 0},
        LayoutCase{"CptPointerPair", kCpt, [] { return Cpt(2, 0, true); }, true, 2200},
        LayoutCase{"CptLinkedPointerPair", kCpt, [] { return Cpt(2, 40, true); }, true, 2200},
        LayoutCase{"CptWithoutPointersEndsAtTheLastObject", kCpt, [] { return Cpt(2, 0, false); }, true, 1000},
        LayoutCase{"CptWithoutObjectsGetsNoSize", kCpt, [] { return Cpt(0, 0, true); }, true, 0},
        LayoutCase{"CptOtherTableOffsetIsNotRecognised", kCpt,
                   [] { return Builder(false, 600).Put(0, "CPT8FILE").U32(52, 320).bytes(); }, false, 0}),
    velta::test::ParamName{});

// --- PSP at the end of what can be read -----------------------------------------------------------------------

// A last block that ends with the device ends the file, as the end searches end theirs; the end of the scan's ring
// may hide more blocks: no length then, and the tree measures it again. Unreadable sectors right after it read as
// zeros, as the trees' reads give them.
struct PspEndCase {
    const char* name;
    std::string bytes;  // whole sectors
    uint64_t atDeviceEnd;
};

class PspAtTheEnd : public ::testing::TestWithParam<PspEndCase> {};

TEST_P(PspAtTheEnd, EndsWithTheDeviceOnly) {
    using velta::test::ReadEnd;
    const PspEndCase& c = GetParam();
    ASSERT_EQ(c.bytes.size() % 512, 0u);
    auto analyser = OnlyAnalyserForType(kPsp);
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Device).size, c.atDeviceEnd);
    const uint64_t overZeros = velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Zeros).size;
    EXPECT_NE(overZeros, 0u);
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Damage).size, overZeros);
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Ring).size, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PspAtTheEnd,
    ::testing::Values(PspEndCase{"LastBlockEndsWithTheLastSector", Psp({500, 468}, 0), 1024},
                      PspEndCase{"LastOfManyBlocksEndsWithTheLastSector", Psp({46, 3000, 70000, 1200, 1444}, 0), 75776},
                      PspEndCase{"LastBlockCutByTheEnd", Psp({500, 1000}, 0).substr(0, 1024), 0}),
    velta::test::ParamName{});

// --- CRW: the string group, the fixed length, the device end ---------------------------------------------------

std::string CrwHeader() { return std::string("II\x1A\0\0\0HEAPCCDR\x02\0", 16); }
std::string CrwGroup() {
    std::string g(144, '\0');
    g.replace(0, 25, "High definition CCD image");
    g.replace(32, 29, "CRW:High definition CCD image");
    g.replace(122, 5, "Canon");
    g.replace(128, 15, "Canon PowerShot");
    return g;
}

TEST(FileCRWAnalyser, GroupAtByte1000EndsTheFileAt1024) {
    std::string crw = CrwHeader() + std::string(1000 - 16, '\x61') + CrwGroup() + std::string(3000, '\x62');
    EXPECT_EQ(Measure(kCrw, crw).size, 1024u);
}

TEST(FileCRWAnalyser, GroupAcrossAWindowBoundaryIsFound) {
    const size_t at = kRawWindowBytes - 60;
    std::string crw = CrwHeader() + std::string(at - 16, '\x61') + CrwGroup() + std::string(4000, '\x62');
    EXPECT_EQ(Measure(kCrw, crw).size, (at + 511) / 512 * 512);
}

TEST(FileCRWAnalyser, WithoutTheGroupTwentyMiBOnlyWhenTheDeviceHoldsThem) {
    const uint64_t limit = 20971520;
    MemoryDevice device(limit / 512 + 1);
    device.Put(0, CrwHeader());
    EXPECT_EQ(Measure(kCrw, CrwHeader(), device).size, limit);
    // One sector less: the last positions cannot be read, so the walk gives no length.
    MemoryDevice shorter(limit / 512);
    shorter.Put(0, CrwHeader());
    EXPECT_EQ(Measure(kCrw, CrwHeader(), shorter).size, 0u);
}

TEST(FileCRWAnalyser, AnalyserKeepsNothingBetweenDevices) {
    // The same analyser object measures two devices in turn; what it read of the first never answers for the second.
    auto analyser = OnlyAnalyserForType(kCrw);
    ASSERT_NE(analyser, nullptr);
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    MemoryDevice withGroup(CrwHeader() + std::string(984, 'a') + CrwGroup() + std::string(3000, 'b'));
    MemoryDevice without(CrwHeader() + std::string(6000, 'a'));
    CRawFileInfo first, second;
    analyser->DetermineLength(first, &withGroup);
    analyser->DetermineLength(second, &without);
    EXPECT_EQ(first.size, 1024u);
    EXPECT_EQ(second.size, 0u);
}

// --- read budgets: hostile counts end the walk after a few reads ----------------------------------------------

TEST(PictureReadBudget, StripCountOfTenToTheNine) {
    for (const bool big : {false, true}) {
        Builder b = Tiff(big, 16, 4096);
        Ifd(b, 16, {{273, 4, 1000000000u, 200}, {279, 4, 1000000000u, 300}});
        MemoryDevice device(b.bytes() + std::string(1 << 20, '\x11'));
        EXPECT_EQ(Measure(kTif, b.bytes(), device).size, 0u);
        EXPECT_LE(device.readCalls, 4u);
    }
}

TEST(PictureReadBudget, StripCountWithinTheLargestFileIsStillBounded) {
    // A table that would fit the largest file but holds more strips than any picture: refused before the reads.
    Builder b = Tiff(false, 16, 4096);
    Ifd(b, 16, {{273, 3, 50000000u, 200}, {279, 3, 50000000u, 300}});
    MemoryDevice device(b.bytes());
    EXPECT_EQ(Measure(kTif, b.bytes(), device).size, 0u);
    EXPECT_LE(device.readCalls, 4u);
}

TEST(PictureReadBudget, DirectoriesSharingOneHugeStripTable) {
    // A thousand sub-directories, each naming the same table of 500000 strips: the walk gives up after a few.
    constexpr uint32_t kDirectories = 1000, kStrips = 500000, kArray = 16, kFirstIfd = 8000, kTable = 40000;
    Builder b = Tiff(false, 4100, kTable + 2 * kStrips * 4);
    Ifd(b, 4100, {{330, 4, kDirectories, kArray}});
    for (uint32_t k = 0; k < kDirectories; ++k) {
        b.U32(kArray + 4 * k, kFirstIfd + 30 * k);
        Ifd(b, kFirstIfd + 30 * k, {{273, 4, kStrips, kTable}, {279, 4, kStrips, kTable + kStrips * 4}});
    }
    for (uint32_t k = 0; k < kStrips; ++k) b.U32(kTable + 4 * k, 100).U32(kTable + kStrips * 4 + 4 * k, 1);
    MemoryDevice device(b.bytes());
    EXPECT_EQ(Measure(kTif, b.bytes(), device).size, 0u);
    EXPECT_LE(device.readCalls, 200u);  // a run of each table at a time, not every strip
}

TEST(PictureReadBudget, IconCountOf40000ReadsNothing) {
    MemoryDevice device(Icon(1, 40000, 16));
    EXPECT_FALSE(Measure(kIco, Icon(1, 40000, 16), device).identified);
    EXPECT_EQ(device.readCalls, 0u);
}

TEST(PictureReadBudget, LargestFileSettingBoundsTheWalks) {
    // With a 64 KiB limit, ImageMagick's TIFF (over 300 KB) gets no size, whatever its directories say.
    const std::string tif = PictureSample("picture-ii.tif");
    ASSERT_FALSE(tif.empty());
    const int64_t saved = GetScanSettings()->maxRawFileSize;
    GetScanSettings()->maxRawFileSize = 65536;
    const Measured m = Measure(kTif, tif);
    GetScanSettings()->maxRawFileSize = saved;
    EXPECT_EQ(m.size, 0u);
}

// --- end to end: velta-probe carve over the samples between random gaps ---------------------------------------

TEST(PictureCarving, EveryPictureBackExactAndNoFalseHits) {
    const std::string samples = velta::test::FamilySamplesDir(kPictures);
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("pictures-carve");
    // Six copies make the image longer than the scan's ring, so hits are measured during the scan as well.
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 6 --seed 31"), 0);
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), 34u * 6);
    // Ascending codes, as in a scan of every type: CR2 and NEF are probed before TIF.
    const std::string types = "bmp,cpt,cr2,crw,gif,ico,jpg,nef,png,psd,psp,tif";
    std::string scan;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " deepscan " + dir + "/image.img --raw-only --types " + types + " 2>/dev/null", &scan), 0);
    EXPECT_NE(scan.find("counter\tFile Identified\t" + std::to_string(originals.size()) + "\n"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t74\tTIF\t24\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t54\tNEF\t6\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t11\tBMP\t48\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t40\tJPG\t54\t"), std::string::npos) << scan;

    std::string carve;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types " + types + " 2>/dev/null", &carve), 0);
    std::map<uint64_t, const velta::test::LaidSample*> byOffset;
    for (const velta::test::LaidSample& o : originals) byOffset[o.offset] = &o;
    std::map<std::string, std::string> hashes = velta::test::Sha256ByPath(dir + "/out");
    size_t files = 0;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        ++files;
        const auto it = byOffset.find(c.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no picture starts: " << c.path;
        EXPECT_EQ(c.size, it->second->size) << it->second->name;
        EXPECT_EQ(hashes[c.path], it->second->sha) << it->second->name;
    }
    EXPECT_EQ(files, originals.size()) << carve;
}

}  // namespace
