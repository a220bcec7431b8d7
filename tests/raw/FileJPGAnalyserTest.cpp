// The JPEG analyser on ImageMagick, libjpeg-turbo and exiftool pictures of every frame type, colour space and first
// segment, on variants spliced from them, carved from an image among other files; and the JPEG header check.
#include "raw/analysers/FileJPGAnalyser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "CarvingFixtures.h"
#include "raw/FileHeaderCheck.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::CarvingSample;
using velta::test::Measured;

namespace {

// The registry's JPEG analyser measured on bytes over device (or a device of just the bytes); the size is the walk's.
Measured Measure(const std::string& bytes, MemoryDevice* device = nullptr) {
    MemoryDevice own(bytes);
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(40);
    EXPECT_NE(dynamic_cast<FileJPGAnalyser*>(analyser.get()), nullptr);
    if (dynamic_cast<FileJPGAnalyser*>(analyser.get()) == nullptr) return {};
    const Measured m = velta::test::MeasureFirstHit(*analyser, device ? *device : own, bytes);
    if (m.identified) {
        EXPECT_EQ(m.identifiedType, 40u);
        EXPECT_EQ(m.statedSize, 0u);
    }
    return m;
}

size_t SegmentEnd(const std::string& jpeg, size_t p) {
    return p + 2 + (static_cast<uint8_t>(jpeg[p + 2]) << 8 | static_cast<uint8_t>(jpeg[p + 3]));
}

// Offset of the first byte after the start-of-scan header.
size_t EntropyStart(const std::string& jpeg) {
    size_t p = 2;
    while (static_cast<uint8_t>(jpeg[p + 1]) != 0xDA) p = SegmentEnd(jpeg, p);
    return SegmentEnd(jpeg, p);
}

std::string PictureSample(const std::string& name) { return velta::test::FamilySample(velta::test::kPictureSamples, name); }

std::string Im(const std::string& args) {
    const std::string dir = velta::test::ScratchDir("im");
    if (velta::test::RunShell("convert " + args + " " + dir + "/out.jpg") != 0) return {};
    return velta::test::ReadFileBytes(dir + "/out.jpg");
}

struct Case {
    const char* name;
    // Makes the stream from ImageMagick's baseline JFIF picture; sets expected (0 for no size).
    std::function<std::string(const std::string& jfif, uint64_t& expected, bool& identified)> make;
};

class JpegCases : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(JpegCases, MeasuresAsExpected) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"convert"}));
    const std::string jfif = CarvingSample("photo-plasma.jpg");
    ASSERT_FALSE(jfif.empty());
    // The baseline the cases start from: JFIF APP0, a SOF0 frame of three components.
    ASSERT_EQ(jfif.substr(6, 4), "JFIF");
    ASSERT_NE(jfif.find("\xFF\xC0\x00\x11\x08", 0, 5), std::string::npos);
    uint64_t expected = 0;
    bool identified = true;
    const std::string stream = GetParam().make(jfif, expected, identified);
    ASSERT_FALSE(stream.empty());
    const Measured m = Measure(stream);
    EXPECT_EQ(m.identified, identified);
    EXPECT_EQ(m.size, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JpegCases,
    ::testing::Values(
        Case{"BaselineJfifToItsEnd",
             [](const std::string& j, uint64_t& e, bool&) {
                 e = j.size();
                 return j + std::string(3000, '\x55');
             }},
        Case{"ImageMagickProgressiveToItsEnd",
             [](const std::string&, uint64_t& e, bool&) {
                 const std::string s = Im("-size 300x200 -seed 5 plasma: -interlace Plane -quality 90");
                 e = s.size();
                 return s + std::string(2000, '\x66');
             }},
        Case{"TablesBetweenScansAreSteppedOver",
             [](const std::string&, uint64_t& e, bool&) {
                 // A 16-bit quantisation table before the second scan whose values hold FF D9: not the end.
                 std::string s = PictureSample("photo-progressive.jpg");
                 const size_t second = s.find("\xFF\xDA", EntropyStart(s));
                 if (second == std::string::npos) return std::string();
                 std::string dqt = std::string("\xFF\xDB\x00\x83\x10", 5);
                 for (int k = 0; k < 64; ++k) dqt += std::string(k % 2 == 0 ? "\xFF\xD9" : "\x00\x10", 2);
                 s.insert(second, dqt);
                 e = s.size();
                 return s + std::string(2000, '\x66');
             }},
        Case{"LookalikeSegmentInBaselineDataIsCodedData",
             [](const std::string& j, uint64_t& e, bool&) {
                 // A restart interval whose length is wrong, and a scan header amid the coded data: read on to FF D9.
                 std::string s = j;
                 const size_t p = EntropyStart(j) + 100;
                 s.replace(p, 6, std::string("\xFF\xDD\x00\x05\x00\x10", 6));
                 s.replace(p + 40, 12, std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34", 12));
                 e = s.size();
                 return s + std::string(2000, '\x66');
             }},
        Case{"GreyscaleJfifToItsEnd",
             [](const std::string&, uint64_t& e, bool&) {
                 const std::string s = Im("-size 300x200 -seed 6 plasma: -colorspace Gray -strip -quality 90");
                 e = s.size();
                 return s + std::string(2000, '\x66');
             }},
        Case{"LowerCaseJfifGetsNoSize",
             [](const std::string& j, uint64_t& e, bool&) {
                 e = 0;
                 std::string s = j;
                 s.replace(6, 4, "jfif");
                 return s;
             }},
        Case{"BareDqtStartUsesThePlainWalk",
             [](const std::string& j, uint64_t& e, bool&) {
                 std::string s = j;
                 s.erase(2, SegmentEnd(j, 2) - 2);  // drop APP0: FF D8 FF DB
                 e = s.size();
                 return s;
             }},
        Case{"App0WithoutIdentifierUsesThePlainWalk",
             [](const std::string& j, uint64_t& e, bool&) {
                 std::string s = j;
                 s.replace(6, 4, "ABCD");
                 e = s.size();
                 return s;
             }},
        Case{"FiveComponentFrameGetsNoSize",
             [](const std::string& j, uint64_t& e, bool&) {
                 std::string s = j;
                 const size_t sof = s.find("\xFF\xC0\x00\x11\x08", 0, 5);
                 s[sof + 9] = 5;
                 e = 0;
                 return s;
             }},
        Case{"ScanOfMoreComponentsThanItsFrameGetsNoSize",
             [](const std::string&, uint64_t& e, bool&) {
                 // A greyscale frame whose scan header claims three components.
                 std::string s = Im("-size 64x48 -seed 7 plasma: -colorspace Gray -strip");
                 const size_t sos = s.find("\xFF\xDA");
                 s[sos + 4] = 3;
                 e = 0;
                 return s;
             }},
        Case{"ExifWithThumbnailEndsAtTheMainEoi",
             [](const std::string& j, uint64_t& e, bool&) {
                 const std::string thumb = CarvingSample("photo-gradient.jpg");
                 std::string body = std::string("Exif\0\0", 6) + thumb;
                 const size_t length = body.size() + 2;
                 std::string app1 = "\xFF\xE1";
                 app1 += static_cast<char>(length >> 8);
                 app1 += static_cast<char>(length & 0xFF);
                 std::string s = j.substr(0, 2) + app1 + body + j.substr(SegmentEnd(j, 2));
                 e = s.size();
                 return s;
             }},
        Case{"EntropyStartingWithEoi",
             [](const std::string& j, uint64_t& e, bool&) {
                 std::string s = j;
                 const size_t p = EntropyStart(j);
                 s[p] = '\xFF';
                 s[p + 1] = '\xD9';
                 e = p + 2;
                 return s;
             }},
        Case{"NoEoiWithinTheFrameGetsTheLimit",
             [](const std::string&, uint64_t& e, bool&) {
                 std::string s = Im("-size 16x8 gradient:red-blue -strip -quality 90");
                 s.resize(s.size() - 2);  // drop FF D9
                 const size_t p = EntropyStart(s);
                 s += std::string(4096, '\x11');
                 e = p + 16 * 8 * 3 + 2;
                 return s;
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --- the baseline samples keep the lengths the first-scan search gave them -------------------------------------

TEST(FileJPGAnalyser, BaselineSamplesToTheirEnd) {
    for (const char* name : {"photo-plasma.jpg", "photo-gradient.jpg", "photo-noise.jpg", "photo-wide.jpg"}) {
        const std::string jpeg = CarvingSample(name);
        ASSERT_EQ(velta::test::JpegFrameMarker(jpeg), 0xC0) << name;
        EXPECT_EQ(Measure(jpeg + std::string(3000, '\x55')).size, jpeg.size()) << name;
    }
}

// --- damage and the device end, in a baseline and in a progressive stream -------------------------------------

namespace {

struct SampleCase {
    const char* sample;
    bool pictures;  // from the pictures family, else from the carving samples
    uint8_t frame;  // the SOFn marker the tool wrote
};

class JpegDamage : public ::testing::TestWithParam<SampleCase> {};

}  // namespace

TEST_P(JpegDamage, GoesOverDamageAndStopsAtTheDeviceEnd) {
    const std::string jpeg = GetParam().pictures ? PictureSample(GetParam().sample) : CarvingSample(GetParam().sample);
    ASSERT_GT(jpeg.size(), 40000u);
    ASSERT_EQ(velta::test::JpegFrameMarker(jpeg), GetParam().frame);
    // Unreadable sectors from 60 on read as zeros, as the trees' reads give them: the walk reaches the picture's end.
    MemoryDevice damaged(jpeg);
    damaged.AddBadSectors(60, 8);
    EXPECT_EQ(Measure(jpeg, &damaged).size, jpeg.size());
    // A device that ends inside the picture: never past its last byte.
    MemoryDevice cut(jpeg.substr(0, 50 * 512));
    EXPECT_EQ(Measure(jpeg, &cut).size, 50u * 512);
}

INSTANTIATE_TEST_SUITE_P(Samples, JpegDamage,
                         ::testing::Values(SampleCase{"photo-wide.jpg", false, 0xC0},
                                           SampleCase{"photo-jpegtran.jpg", true, 0xC2}),
                         [](const ::testing::TestParamInfo<SampleCase>& info) {
                             return velta::test::CaseName(info.param.sample);
                         });

// --- the forms real writers give a JPEG: colour spaces, scans and first segments -------------------------------

namespace {

const velta::test::SampleFamily kJpegSamples{"make-carving-jpeg-samples.sh", "carving-jpeg-samples",
                                             {"convert", "cjpeg", "exiftool"}};

std::string JpegSample(const std::string& name) { return velta::test::FamilySample(kJpegSamples, name); }

struct FormCase {
    const char* sample;
    uint8_t firstMarker;  // the segment the writer put first
    uint8_t frame;        // its SOFn
    uint8_t frameComponents;
    uint8_t firstScanComponents;
};

// The frame's component count and the first scan's, read along the segments.
std::pair<uint8_t, uint8_t> Components(const std::string& jpeg) {
    uint8_t frame = 0;
    for (size_t p = 2; p + 10 <= jpeg.size(); p = SegmentEnd(jpeg, p)) {
        const uint8_t m = static_cast<uint8_t>(jpeg[p + 1]);
        if (m == velta::test::JpegFrameMarker(jpeg)) frame = static_cast<uint8_t>(jpeg[p + 9]);
        if (m == 0xDA) return {frame, static_cast<uint8_t>(jpeg[p + 4])};
    }
    return {frame, 0};
}

class JpegForms : public ::testing::TestWithParam<FormCase> {};

const FormCase kForms[] = {
    {"grey.jpg", 0xE0, 0xC0, 1, 1},
    {"component-scans.jpg", 0xE0, 0xC0, 3, 1},
    {"cmyk.jpg", 0xEE, 0xC0, 4, 4},
    {"icc-first.jpg", 0xE2, 0xC0, 3, 3},
    {"iptc-first.jpg", 0xED, 0xC0, 3, 3},
    {"comment-first.jpg", 0xFE, 0xC0, 1, 1},
    {"tiny-progressive.jpg", 0xE0, 0xC2, 3, 3},
    {"pixel-progressive.jpg", 0xE0, 0xC2, 3, 3},
    {"baseline.jpg", 0xE0, 0xC0, 3, 3},
};

}  // namespace

TEST_P(JpegForms, MeasuredToItsEnd) {
    const FormCase& c = GetParam();
    const std::string jpeg = JpegSample(c.sample);
    ASSERT_FALSE(jpeg.empty());
    // The sample holds the form its name says.
    ASSERT_EQ(static_cast<uint8_t>(jpeg[3]), c.firstMarker);
    ASSERT_EQ(velta::test::JpegFrameMarker(jpeg), c.frame);
    ASSERT_EQ(Components(jpeg), std::make_pair(c.frameComponents, c.firstScanComponents));
    const Measured m = Measure(jpeg + std::string(3000, '\x55'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, jpeg.size());
}

INSTANTIATE_TEST_SUITE_P(Samples, JpegForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                             return velta::test::CaseName(info.param.sample);
                         });

TEST(JpegFormsCarving, EveryFormBackExactAmongOtherFiles) {
    const std::string samples = velta::test::FamilySamplesDir(kJpegSamples);
    ASSERT_FALSE(samples.empty());
    const std::string dir = velta::test::ScratchDir("jpeg-forms-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --seed 43"), 0);
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), (std::size(kForms) + 1) * 2);
    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types jpg,png 2>/dev/null",
                                    &carve),
              0);
    std::map<uint64_t, const velta::test::LaidSample*> byOffset;
    for (const velta::test::LaidSample& o : originals) byOffset[o.offset] = &o;
    std::map<std::string, std::string> hashes = velta::test::Sha256ByPath(dir + "/out");
    size_t files = 0;
    for (const velta::test::CarvedFile& f : velta::test::ParseCarvedFiles(carve)) {
        ++files;
        const auto it = byOffset.find(f.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no file starts: " << f.path;
        EXPECT_EQ(f.size, it->second->size) << it->second->name;
        EXPECT_EQ(hashes[f.path], it->second->sha) << it->second->name;
    }
    EXPECT_EQ(files, originals.size()) << carve;
}

// --- the header check of a deleted JPEG's first sector, and Identify, ask one rule ------------------------------

namespace {

constexpr uint16_t kJpgType = 40;

struct HeaderRow {
    std::string name;
    std::string sector;  // padded to 512 with zeros
    bool jpeg;
};

std::string Padded(std::string bytes) {
    bytes.resize(512, '\0');
    return bytes;
}

// The first sectors of the samples, marker starts no sample has, and sectors that begin no JPEG.
std::vector<HeaderRow> HeaderRows() {
    std::vector<HeaderRow> rows;
    for (const FormCase& c : kForms) rows.push_back({c.sample, Padded(JpegSample(c.sample).substr(0, 512)), true});
    // The start of image, then a marker and a segment length.
    const auto opened = [](int marker) {
        return Padded(std::string("\xFF\xD8\xFF", 3) + static_cast<char>(marker) + std::string("\x00\x10", 2));
    };
    for (int marker : {0xE0, 0xE7, 0xEF, 0xFE, 0xDB, 0xC4, 0xDD, 0xC0, 0xC1, 0xC2, 0xC3, 0xC9, 0xCB, 0xCF}) {
        rows.push_back({"marker" + std::to_string(marker), opened(marker), true});
    }
    for (int marker : {0xC8, 0xCC, 0xD0, 0xD8, 0xD9, 0xDA, 0xDC, 0xDE, 0xF0, 0xFD, 0xFF, 0x00}) {
        rows.push_back({"marker" + std::to_string(marker), opened(marker), false});
    }
    rows.push_back({"noSecondFf", Padded(std::string("\xFF\xD8\x00\xE0", 4)), false});
    rows.push_back({"zeros", Padded(""), false});
    rows.push_back({"text", Padded("The quick brown fox jumps over the lazy dog.\n"), false});
    rows.push_back({"png", Padded(JpegSample("picture.png").substr(0, 512)), false});
    for (const char* other : {"clip.mp4", "clip.mov", "clip.3gp"}) {
        rows.push_back({other, Padded(CarvingSample(other).substr(0, 512)), false});
    }
    std::mt19937 random(44);
    for (int k = 0; k < 4; ++k) {
        std::string bytes(512, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        rows.push_back({"random" + std::to_string(k), bytes, false});
    }
    return rows;
}

}  // namespace

TEST(JpegHeaderCheck, RealFirstSectorsPassOtherDataFails) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kJpgType);
    ASSERT_NE(analyser, nullptr);
    for (const HeaderRow& row : HeaderRows()) {
        ASSERT_EQ(row.sector.size(), 512u) << row.name;
        const auto* bytes = reinterpret_cast<const uint8_t*>(row.sector.data());
        EXPECT_EQ(CheckFileHeaderByType(bytes, nullptr, kJpgType, 1 << 20), row.jpeg) << row.name;
        CRawFileInfo hit;
        EXPECT_EQ(analyser->Identify(SectorBytes(bytes, 512), hit), row.jpeg) << row.name;
    }
}
