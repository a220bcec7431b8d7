// The MP3 analyser on files from lame, mp3gain and ffmpeg: files that start with a frame, ID3 and APE tags, frames
// inside a longer file, the files carved side by side from an image; and the MP3 header test on their first sectors.
#include "raw/analysers/FileMP3Analyser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "raw/FileHeaderCheck.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/CBufferStorageDevice.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Be32;
using velta::test::Le32;

namespace {

const velta::test::SampleFamily kMp3Samples{"make-carving-mp3-samples.sh", "carving-mp3-samples",
                                            {"lame", "mp3gain", "ffmpeg"}};

std::string Sample(const std::string& name) { return velta::test::FamilySample(kMp3Samples, name); }

// MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz (417 bytes), and of 48 kHz (384 bytes): another stream.
std::string Frames(int n, uint32_t header = 0xFFFB9000u, size_t length = 417) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Be32(header) + std::string(length - 4, '\x55');
    return s;
}
std::string Id3(uint32_t size) {
    std::string s = "ID3";
    s += std::string("\x04\x00\x00", 3);
    for (int shift : {21, 14, 7, 0}) s += static_cast<char>(size >> shift & 0x7F);
    return s + std::string(size, '\0');
}

// An APEv2 tag without its header, as some players write it: items, then the footer whose size counts them and it.
std::string ApeTagFooterOnly(uint32_t version) {
    std::string items;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"Title", "Carving sample"}, {"Artist", "Velta"}}) {
        items += Le32(static_cast<uint32_t>(value.size())) + Le32(0) + key + std::string(1, '\0') + value;
    }
    const uint32_t size = static_cast<uint32_t>(items.size()) + 32;
    return items + "APETAGEX" + Le32(version) + Le32(size) + Le32(2) + Le32(0) + std::string(8, '\0');
}

// The analyser's hit at a sector of device: Identify on it, then the length walk; 0 when not taken or not measured.
struct Hit {
    bool identified = false;
    uint64_t size = 0;
};
Hit MeasureAt(IStorageDevice& device, uint64_t sector, const std::string& sectorBytes) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeMp3);
    if (analyser == nullptr) return {};
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    CRawFileInfo hit;
    hit.startSector = sector;
    Hit h;
    h.identified = analyser->Identify(SectorBytes(reinterpret_cast<const uint8_t*>(sectorBytes.data()), 512), hit);
    if (h.identified && analyser->DetermineLength(hit, &device)) h.size = hit.size;
    return h;
}

// Where each frame of an MP3 that starts with one begins.
std::vector<size_t> FrameStarts(const std::string& mp3) {
    std::vector<size_t> starts;
    uint32_t length = 0;
    for (size_t p = 0; p + 4 <= mp3.size(); p += length) {
        const uint32_t h = static_cast<uint8_t>(mp3[p]) << 24 | static_cast<uint8_t>(mp3[p + 1]) << 16 |
                           static_cast<uint8_t>(mp3[p + 2]) << 8 | static_cast<uint8_t>(mp3[p + 3]);
        if (!GetMpegFrameLength(h, length)) break;
        starts.push_back(p);
    }
    return starts;
}

struct FileCase {
    const char* name;
    std::function<std::string()> file;
};

class Mp3Files : public ::testing::TestWithParam<FileCase> {};

}  // namespace

// Each file whole, followed by bytes that are no part of it.
TEST_P(Mp3Files, MeasuredToTheirEnd) {
    const std::string file = GetParam().file();
    ASSERT_FALSE(file.empty());
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeMp3);
    ASSERT_NE(analyser, nullptr);
    const velta::test::Measured m = velta::test::MeasureFirstHit(*analyser, file + std::string(5000, '\x42'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, file.size());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, Mp3Files,
    ::testing::Values(FileCase{"LameWithoutTags", [] { return Sample("plain.mp3"); }},
                      FileCase{"LameMpeg2WithoutTags", [] { return Sample("mpeg2.mp3"); }},
                      FileCase{"LameId3v1Only", [] { return Sample("id3v1.mp3"); }},
                      FileCase{"LameId3v2", [] { return Sample("id3v2.mp3"); }},
                      FileCase{"Mp3gainApeTag", [] { return Sample("gain.mp3"); }},
                      FileCase{"Mp3gainApeTagBeforeId3v1", [] { return Sample("gain-id3v1.mp3"); }},
                      FileCase{"FfmpegWithoutTagsOrInfoFrame", [] { return Sample("ffmpeg.mp3"); }},
                      FileCase{"Apev2FooterOnly", [] { return Sample("plain.mp3") + ApeTagFooterOnly(2000); }},
                      FileCase{"Apev1ThenId3v1",
                               [] {
                                   const std::string id3v1 = Sample("id3v1.mp3");
                                   return id3v1.substr(0, id3v1.size() - 128) + ApeTagFooterOnly(1000) +
                                          id3v1.substr(id3v1.size() - 128);
                               }}),
    velta::test::ParamName());

namespace {

struct RunCase {
    const char* name;
    std::string bytes;
    bool identified;
    uint64_t size;
};

class Mp3FrameRuns : public ::testing::TestWithParam<RunCase> {};

}  // namespace

// A file without an ID3v2 tag needs four frames back to back, of one version, layer and sampling rate, and goes on
// over frames of that stream only.
TEST_P(Mp3FrameRuns, TakenOnlyWithARunOfFour) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeMp3);
    ASSERT_NE(analyser, nullptr);
    const velta::test::Measured m = velta::test::MeasureFirstHit(*analyser, GetParam().bytes);
    EXPECT_EQ(m.identified, GetParam().identified);
    EXPECT_EQ(m.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Built, Mp3FrameRuns,
    ::testing::Values(
        RunCase{"FourFrames", Frames(4) + std::string(600, 'x'), true, 4 * 417},
        RunCase{"ThreeFramesAreTooFew", Frames(3) + std::string(600, 'x'), true, 0},
        RunCase{"StrayBytesInTheFirstFour", Frames(2) + "junk" + Frames(6) + std::string(600, 'x'), true, 0},
        RunCase{"StrayBytesAfterTheFirstFour", Frames(4) + "junk" + Frames(3) + std::string(600, 'x'), true, 7 * 417 + 4},
        RunCase{"SamplingRateChangesInTheFirstFour", Frames(1) + Frames(1, 0xFFFB9000u) + Frames(6, 0xFFFB9400u, 384),
                true, 0},
        RunCase{"AnotherStreamAfterTheFirstFourEndsTheFile", Frames(4) + Frames(3, 0xFFFB9400u, 384) + std::string(600, 'x'),
                true, 4 * 417},
        RunCase{"SecondFrameOfAnotherStreamInTheSector", Frames(1) + Frames(7, 0xFFFB9400u, 384), false, 0},
        RunCase{"NoFrameAfterTheFirstInTheSector", Frames(1) + std::string(600, '\x55'), false, 0}),
    velta::test::ParamName());

// A sector of a longer MP3 that begins with one of its frames is no file start: the frame before ends right there.
// Where the sectors before it cannot be seen (the scan's ring starts at the hit) it gets no length, and the tree
// measures it over the whole device; a file at the ring's start with no frame before it on the device is measured.
TEST(FileMP3Analyser, FrameInsideAnotherMp3IsNoStart) {
    const std::string plain = Sample("plain.mp3");
    ASSERT_FALSE(plain.empty());
    const std::vector<size_t> starts = FrameStarts(plain);
    ASSERT_GT(starts.size(), 40u);
    // An ID3v2 tag whose size puts the 30th frame on a sector start, after a sector of other data.
    const size_t frame = starts[30];
    const uint32_t tag = static_cast<uint32_t>((512 - (10 + frame) % 512) % 512 + 512);
    const std::string mp3 = Id3(tag) + plain;
    std::string image = std::string(512, '\x33') + mp3 + std::string(1024, '\0');
    const uint64_t inner = (512 + 10 + tag + frame) / 512;
    ASSERT_EQ((512 + 10 + tag + frame) % 512, 0u);
    MemoryDevice device(image);
    EXPECT_EQ(MeasureAt(device, 1, image.substr(512, 512)).size, mp3.size());
    const Hit inside = MeasureAt(device, inner, image.substr(inner * 512, 512));
    EXPECT_TRUE(inside.identified);
    EXPECT_EQ(inside.size, 0u);

    // The same frame as the first of a file of its own, after other data: a file start.
    std::string alone = std::string(512, '\x33') + plain.substr(frame) + std::string(1024, '\0');
    MemoryDevice aloneDevice(alone);
    EXPECT_EQ(MeasureAt(aloneDevice, 1, alone.substr(512, 512)).size, plain.size() - frame);

    // A ring that holds the sectors from the hit on only.
    const uint64_t sectors = aloneDevice.GetTotalSectors();
    CBufferStorageDevice ring;
    ASSERT_TRUE(ring.Setup(1, 1, sectors - 1));
    for (uint64_t s = 1; s < sectors; ++s) ring.AppendBlock(aloneDevice.Sector(s));
    EXPECT_EQ(MeasureAt(ring, 1, alone.substr(512, 512)).size, 0u);
}

// The files side by side on an image, each right after the last sector of the one before (the zeros of a sector's
// rest between them), with other types' files and random bytes among them: every one carved once, byte for byte.
TEST(FileMP3Analyser, CarvedSideBySideOnceEachAndWhole) {
    const std::vector<std::string> names = {"plain.mp3", "id3v1.mp3",   "gain.mp3",       "photo.jpg", "mpeg2.mp3",
                                            "id3v2.mp3", "ffmpeg.mp3", "gain-id3v1.mp3", "tone.wav",  "plain.mp3"};
    std::mt19937 rng(49);
    std::string image(16 * 512, '\0');
    for (char& c : image) c = static_cast<char>(rng());
    std::map<uint64_t, std::string> laid;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = Sample(names[i]);
        ASSERT_FALSE(file.empty());
        ASSERT_NE(file.size() % 512, 0u) << names[i] << ": a file of whole sectors would run on into the next";
        laid[image.size() / 512] = names[i];
        image += file;
        image.resize((image.size() + 511) / 512 * 512, '\0');
        if (i == 4) {
            for (int k = 0; k < 8 * 512; ++k) image += static_cast<char>(rng());
        }
    }
    image += std::string(8 * 512, '\0');
    const std::string dir = velta::test::ScratchDir("mp3-side-by-side");
    velta::test::WriteFileBytes(dir + "/image.img", image);
    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types mp3,jpg,wav 2>/dev/null",
                                    &carve),
              0);
    std::map<uint64_t, std::string> carved;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        EXPECT_TRUE(carved.emplace(c.startSector, c.path).second) << carve;
    }
    EXPECT_EQ(carved.size(), laid.size()) << carve;
    for (const auto& [sector, name] : laid) {
        ASSERT_TRUE(carved.count(sector)) << name << " at sector " << sector << "\n" << carve;
        EXPECT_EQ(velta::test::ReadFileBytes(carved[sector]), Sample(name)) << name;
    }
}

namespace {

struct HeaderCase {
    const char* name;
    std::function<std::string()> sector;  // the first bytes of a file; the rest of the sector is zeros
    bool passes;
};

class Mp3HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

std::string RandomBytes(unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(512, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

}  // namespace

// The first sector of a real MP3 passes the test a deleted .mp3 file is checked with; other data does not.
TEST_P(Mp3HeaderCheck, FirstSector) {
    std::string sector = GetParam().sector();
    ASSERT_FALSE(sector.empty());
    sector.resize(512, '\0');
    EXPECT_EQ(CheckFileHeaderByType(reinterpret_cast<const uint8_t*>(sector.data()), nullptr, kRawTypeMp3, 100000),
              GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, Mp3HeaderCheck,
    ::testing::Values(HeaderCase{"LameWithoutTags", [] { return Sample("plain.mp3").substr(0, 512); }, true},
                      HeaderCase{"LameMpeg2", [] { return Sample("mpeg2.mp3").substr(0, 512); }, true},
                      HeaderCase{"LameId3v1Only", [] { return Sample("id3v1.mp3").substr(0, 512); }, true},
                      HeaderCase{"LameId3v2", [] { return Sample("id3v2.mp3").substr(0, 512); }, true},
                      HeaderCase{"Mp3gain", [] { return Sample("gain.mp3").substr(0, 512); }, true},
                      HeaderCase{"Ffmpeg", [] { return Sample("ffmpeg.mp3").substr(0, 512); }, true},
                      HeaderCase{"RandomBytes", [] { return RandomBytes(1); }, false},
                      HeaderCase{"MoreRandomBytes", [] { return RandomBytes(2); }, false},
                      HeaderCase{"Zeros", [] { return std::string(512, '\0'); }, false},
                      HeaderCase{"Text", [] { return std::string("Dear reader,\nthis is no song at all.\n"); }, false},
                      HeaderCase{"Wav", [] { return Sample("tone.wav").substr(0, 512); }, false},
                      HeaderCase{"Jpeg", [] { return Sample("photo.jpg").substr(0, 512); }, false},
                      // A 320 kbit/s frame runs past the sector: only a stream's first frame is taken there.
                      HeaderCase{"LongFirstFrame", [] { return Be32(0xFFFBE000u) + std::string(508, '\0'); }, true},
                      HeaderCase{"LongFrameBorrowingFromFramesBefore", [] { return Frames(1, 0xFFFBE000u, 1044).substr(0, 512); }, false},
                      HeaderCase{"LongFrameWithReservedEmphasis", [] { return Be32(0xFFFBE002u) + std::string(508, '\0'); }, false},
                      HeaderCase{"FrameThenOtherStream", [] { return Frames(1) + Frames(1, 0xFFFB9400u, 384); }, false}),
    velta::test::ParamName());

// The first sectors of the pictures the other carving tests use (JPEG in all its forms, PNG, GIF, TIFF, BMP and the
// rest) are none of an MP3.
TEST(Mp3HeaderCheck, OtherTypesFirstSectorsFail) {
    const auto sectors = velta::test::FamilyFirstSectors(velta::test::kPictureSamples);
    ASSERT_GT(sectors.size(), 10u);
    for (const auto& [name, sector] : sectors) {
        EXPECT_FALSE(CheckFileHeaderByType(reinterpret_cast<const uint8_t*>(sector.data()), nullptr, kRawTypeMp3, 100000))
            << name;
    }
}
