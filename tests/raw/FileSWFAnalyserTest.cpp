// The SWF analyser on movies built after the published format and on ffmpeg's, plain and zlib-compressed: sane
// headers taken and sized, compressed ones measured to their stream's end, look-alike bytes refused.
#include "raw/analysers/FileSWFAnalyser.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>

#include "CarvingFixtures.h"
#include "support/ByteBuilders.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Le16;
using velta::test::Le32;
using velta::test::Measured;

namespace {

const velta::test::SampleFamily kAudioVideo{"make-carving-audio-video-samples.sh", "carving-audio-video-samples",
                                            {"ffmpeg", "sox", "abc2midi", "python3"}};

// Bit fields, most significant bit first, padded with zeros to a whole byte.
std::string Bits(std::initializer_list<std::pair<int64_t, unsigned>> fields) {
    std::string out;
    unsigned used = 0;
    for (const auto& [value, width] : fields) {
        for (unsigned i = width; i-- > 0;) {
            if (used % 8 == 0) out += '\0';
            if ((static_cast<uint64_t>(value) >> i) & 1) out.back() = static_cast<char>(out.back() | (0x80 >> (used % 8)));
            ++used;
        }
    }
    return out;
}

std::string Rect(int64_t xMin, int64_t xMax, int64_t yMin, int64_t yMax, unsigned width = 15) {
    return Bits({{width, 5}, {xMin, width}, {xMax, width}, {yMin, width}, {yMax, width}});
}

std::string Tag(uint16_t code, const std::string& payload) {
    if (payload.size() < 0x3F) return Le16(static_cast<uint16_t>(code << 6 | payload.size())) + payload;
    return Le16(static_cast<uint16_t>(code << 6 | 0x3F)) + Le32(static_cast<uint32_t>(payload.size())) + payload;
}

// A movie of 550 x 400 pixels at 24 frames a second: file attributes, background, some binary data (seeded noise,
// so that the compressed form spans several sectors too), one frame, the end tag.
std::string MovieBody(const std::string& rect = Rect(0, 11000, 0, 8000)) {
    std::string data;
    uint32_t seed = 49;
    for (int i = 0; i < 30000; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(i % 3 == 0 ? (seed >> 16) : 'd');
    }
    return rect + Le16(24 << 8) + Le16(1) + Tag(69, Le32(0x08)) + Tag(9, "\xFF\xFF\xFF") +
           Tag(87, Le16(1) + Le32(0) + data) + Tag(1, "") + Tag(0, "");
}

std::string Fws(const std::string& body, uint8_t version = 10) {
    return "FWS" + std::string(1, static_cast<char>(version)) + Le32(static_cast<uint32_t>(8 + body.size())) + body;
}

// The compressed form of a plain movie: the same first 8 bytes (file length that of the plain movie), "CWS" for
// "FWS", the rest as one zlib stream.
std::string Compressed(const std::string& fws) {
    const std::string body = fws.substr(8);
    uLongf length = compressBound(static_cast<uLong>(body.size()));
    std::string stream(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(body.data()),
                  static_cast<uLong>(body.size()), 9) != Z_OK) {
        return {};
    }
    stream.resize(length);
    return "CWS" + fws.substr(3, 5) + stream;
}

std::string FfmpegSwf() { return velta::test::FamilySample(kAudioVideo, "clip.swf"); }

Measured Measure(const std::string& bytes, velta::test::ReadEnd end = velta::test::ReadEnd::Device) {
    auto analyser = velta::test::OnlyAnalyserForType(kRawTypeSwf);
    if (analyser == nullptr) return {};
    return velta::test::MeasureFirstHit(*analyser, bytes, end);
}

struct Case {
    const char* name;
    // The bytes of the hit; sets the size the analyser must give (0: not taken, or taken without a length).
    std::function<std::string(uint64_t& size, bool& taken)> make;
};

class SwfCases : public ::testing::TestWithParam<Case> {};

const std::string kAfter(3000, '\x5A');

}  // namespace

TEST_P(SwfCases, TakenAndSizedOrRefused) {
    uint64_t size = 0;
    bool taken = true;
    const std::string bytes = GetParam().make(size, taken);
    ASSERT_FALSE(bytes.empty());
    const Measured m = Measure(bytes);
    EXPECT_EQ(m.identified, taken);
    if (taken) {
        EXPECT_EQ(m.identifiedType, static_cast<uint32_t>(kRawTypeSwf));
    }
    EXPECT_EQ(m.size, size);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, SwfCases,
    ::testing::Values(
        Case{"PlainSizedByItsHeader",
             [](uint64_t& size, bool&) {
                 const std::string fws = Fws(MovieBody());
                 size = fws.size();
                 return fws + kAfter;
             }},
        Case{"FfmpegPlainSizedByItsHeader",
             [](uint64_t& size, bool&) {
                 const std::string fws = FfmpegSwf();
                 size = fws.size();
                 return fws + kAfter;
             }},
        // Not the file length in its header, which is that of the plain movie.
        Case{"CompressedEndsWithItsStream",
             [](uint64_t& size, bool&) {
                 const std::string cws = Compressed(Fws(MovieBody()));
                 size = cws.size();
                 return cws + kAfter;
             }},
        Case{"FfmpegCompressedEndsWithItsStream",
             [](uint64_t& size, bool&) {
                 const std::string cws = Compressed(FfmpegSwf());
                 size = cws.size();
                 return cws + kAfter;
             }},
        Case{"CompressedCutByTheDeviceEndGetsNoLength",
             [](uint64_t& size, bool&) {
                 const std::string cws = Compressed(Fws(MovieBody()));
                 size = 0;
                 return cws.substr(0, cws.size() / 2);
             }},
        Case{"VersionZero", [](uint64_t&, bool& taken) { taken = false; return Fws(MovieBody(), 0) + kAfter; }},
        Case{"VersionTooHigh", [](uint64_t&, bool& taken) { taken = false; return Fws(MovieBody(), 0xC8) + kAfter; }},
        Case{"CompressedVersionZero",
             [](uint64_t&, bool& taken) { taken = false; return Compressed(Fws(MovieBody(), 0)) + kAfter; }},
        Case{"StageWithoutWidth",
             [](uint64_t&, bool& taken) { taken = false; return Fws(MovieBody(Rect(0, 0, 0, 8000))) + kAfter; }},
        Case{"StageInverted",
             [](uint64_t&, bool& taken) { taken = false; return Fws(MovieBody(Rect(0, 11000, 8000, 0))) + kAfter; }},
        Case{"StageTooLarge",
             [](uint64_t&, bool& taken) {
                 taken = false;
                 return Fws(MovieBody(Rect(0, 1 << 20, 0, 8000, 22))) + kAfter;
             }},
        Case{"CompressedStageInverted",
             [](uint64_t&, bool& taken) {
                 taken = false;
                 return Compressed(Fws(MovieBody(Rect(11000, 0, 0, 8000)))) + kAfter;
             }},
        Case{"FirstTagOfNoKnownCode",
             [](uint64_t&, bool& taken) {
                 taken = false;
                 return Fws(Rect(0, 11000, 0, 8000) + Le16(24 << 8) + Le16(1) + Tag(1000, "abc") + Tag(0, "")) + kAfter;
             }},
        Case{"FirstTagPastTheFileLength",
             [](uint64_t&, bool& taken) {
                 taken = false;
                 std::string fws = Fws(MovieBody());
                 velta::test::PutLe32(fws, 4, 25);  // ends inside the first tag
                 return fws + kAfter;
             }},
        Case{"CompressedWithoutZlibHeader",
             [](uint64_t&, bool& taken) {
                 taken = false;
                 std::string cws = Compressed(Fws(MovieBody()));
                 cws[9] = static_cast<char>(cws[9] ^ 0x01);  // the header's check bits no longer fit
                 return cws + kAfter;
             }}),
    velta::test::ParamName());

// "FWS" or "CWS" over the first bytes of every sector of real photos: the old rule took each of them as a movie of
// the length the next bytes happened to give; a sane header must be rare in such data.
TEST(FileSWFAnalyser, SignatureOverPhotoSectorsIsRarelyAMovie) {
    auto analyser = velta::test::OnlyAnalyserForType(kRawTypeSwf);
    ASSERT_NE(analyser, nullptr);
    size_t sectors = 0, taken = 0;
    for (const char* name : {"photo-plasma.jpg", "photo-gradient.jpg", "photo-noise.jpg", "photo-wide.jpg"}) {
        const std::string photo = velta::test::CarvingSample(name);
        ASSERT_FALSE(photo.empty());
        for (size_t at = 0; at + 512 <= photo.size(); at += 512) {
            for (const char* signature : {"FWS", "CWS"}) {
                std::string sector = photo.substr(at, 512);
                sector.replace(0, 3, signature);
                CRawFileInfo hit;
                ++sectors;
                if (analyser->Identify(SectorBytes(reinterpret_cast<const uint8_t*>(sector.data()), 512), hit)) ++taken;
            }
        }
    }
    ASSERT_GT(sectors, 400u);
    EXPECT_LE(taken, sectors / 200) << taken << " of " << sectors;
}

// Plain and compressed movies between other bytes and look-alike sectors: the scan takes the movies, measures the
// compressed ones over its ring of recent blocks, and the probe writes each back exact.
TEST(FileSWFAnalyser, CarvedBackExactFromAnImage) {
    const std::string ffmpeg = FfmpegSwf();
    ASSERT_FALSE(ffmpeg.empty());
    const std::string movies[] = {ffmpeg, Compressed(ffmpeg), Fws(MovieBody()), Compressed(Fws(MovieBody()))};
    std::string image(64 * 512, '\0');
    std::map<uint64_t, const std::string*> bySector;
    for (const std::string& movie : movies) {
        bySector[image.size() / 512] = &movie;
        image += movie;
        image.resize((image.size() / 512 + 16) * 512, '\x33');
        // A look-alike sector: a bad version, then a stage without height.
        image += Fws(MovieBody(), 0).substr(0, 512) + Fws(MovieBody(Rect(0, 11000, 0, 0))).substr(0, 512);
        image.resize(image.size() + 8 * 512, '\0');
    }
    const std::string dir = velta::test::ScratchDir("swf-carve");
    velta::test::WriteFileBytes(dir + "/image.img", image);
    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types swf 2>/dev/null",
                                    &carve),
              0);
    const std::vector<velta::test::CarvedFile> carved = velta::test::ParseCarvedFiles(carve);
    ASSERT_EQ(carved.size(), bySector.size()) << carve;
    for (const velta::test::CarvedFile& c : carved) {
        ASSERT_TRUE(bySector.count(c.startSector)) << carve;
        EXPECT_EQ(velta::test::ReadFileBytes(c.path), *bySector[c.startSector]) << c.path;
    }
}
