// The JPEG analyser on ImageMagick and libjpeg-turbo pictures of every frame type and on variants spliced from them.
#include "raw/analysers/FileJPGAnalyser.h"

#include <gtest/gtest.h>

#include <functional>

#include "CarvingFixtures.h"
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
                 // A restart interval whose length is wrong and a scan header not followed by a marker: read on.
                 std::string s = j;
                 const size_t p = EntropyStart(j) + 100;
                 s.replace(p, 6, std::string("\xFF\xDD\x00\x05\x00\x10", 6));
                 s.replace(p + 40, 12, std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34", 12));
                 e = s.size();
                 return s + std::string(2000, '\x66');
             }},
        Case{"GreyscaleJfifGetsNoSize",
             [](const std::string&, uint64_t& e, bool&) {
                 e = 0;
                 return Im("-size 300x200 -seed 6 plasma: -colorspace Gray -strip -quality 90");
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
        Case{"App0WithoutIdentifierIsNotAJpeg",
             [](const std::string& j, uint64_t& e, bool& id) {
                 std::string s = j;
                 s.replace(6, 4, "ABCD");
                 e = 0;
                 id = false;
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
