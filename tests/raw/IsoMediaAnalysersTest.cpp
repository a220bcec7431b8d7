// The MP4, MOV and 3GP analysers on ffmpeg's files and on atom layouts built to show their limits.
#include <gtest/gtest.h>

#include <memory>

#include "CarvingFixtures.h"
#include "raw/SectorWindowReader.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::Be32;
using velta::test::Be64;
using velta::test::CarvingSample;
using velta::test::Measured;
using velta::test::OnlyAnalyserForType;

namespace {

// The shared measure; these analysers leave the size to the walk.
Measured Measure(IRawFileAnalyser& analyser, const std::string& bytes) {
    // MeasureFirstHit does the identifying and the measuring; the wrapper adds checks that hold
    // for each file and layout measured below, so the tests need not repeat them.
    const Measured m = velta::test::MeasureFirstHit(analyser, bytes);
    // Layouts that must be rejected pass through here too, and for them there is no type to
    // compare. EXPECT is used because gtest's ASSERT macros cannot stand in a function that
    // returns a value.
    if (m.identified) {
        EXPECT_EQ(m.identifiedType, static_cast<uint32_t>(analyser.typeCode));
        EXPECT_EQ(m.statedSize, 0u);
    }
    return m;
}

// The size field counts its own 8-byte header: Atom("mdat", 20) states 28 and is 28 bytes long.
// type must have four characters, or the stated size no longer matches the bytes.
std::string Atom(const std::string& type, size_t payload) { return Be32(static_cast<uint32_t>(8 + payload)) + type + std::string(payload, 'x'); }
// A 16-byte file-type atom; type gives the letter case of "ftyp".
std::string Ftyp(const std::string& brand, const std::string& type = "ftyp") { return Be32(16) + type + brand + std::string(4, '\0'); }

struct FileCase {
    const char* sample;
    // The type code handed to OnlyAnalyserForType, which Measure also expects back as the
    // identified type.
    int analyser;
};

class FfmpegFiles : public ::testing::TestWithParam<FileCase> {};

struct LayoutCase {
    const char* name;
    int analyser;
    // A std::string, since the layouts hold zero bytes at which a C string would end.
    std::string bytes;
    bool identified;
    // 0 for a layout that is not identified, and also for one that is identified but gets no
    // length, as with the 9 GiB atom.
    uint64_t size;
};

class AtomLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The file-type atom is the first one counted, so 600 extra atoms make 601. The row using this
// expects 16 + 500 * 8 = 4016 bytes, while all the atoms together would come to 4816.
std::string Mp4WithAtoms(int extra) {
    std::string s = Ftyp("isom");
    for (int i = 0; i < extra; ++i) s += Atom("free", 0);
    return s + std::string(512, 'z');
}

}  // namespace

TEST_P(FfmpegFiles, MeasuredToTheFileSize) {
    const std::string file = CarvingSample(GetParam().sample);
    ASSERT_FALSE(file.empty());
    auto analyser = OnlyAnalyserForType(GetParam().analyser);
    ASSERT_NE(analyser, nullptr);
    // The filler after the file makes the end of the data differ from the end of the file, so only
    // a length taken from the atoms can match.
    const Measured m = Measure(*analyser, file + std::string(5000, '\x42'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, file.size());
}

// gtest allows only letters, digits and underscores in these names, so the file names go through
// CaseName.
INSTANTIATE_TEST_SUITE_P(Samples, FfmpegFiles,
                         ::testing::Values(FileCase{"clip.mp4", 50}, FileCase{"clip-faststart.mp4", 50},
                                           FileCase{"clip.mov", 48}, FileCase{"clip.3gp", 2}),
                         [](const auto& info) { return velta::test::CaseName(info.param.sample); });

TEST_P(AtomLayouts, Measured) {
    const LayoutCase& c = GetParam();
    auto analyser = OnlyAnalyserForType(c.analyser);
    ASSERT_NE(analyser, nullptr);
    const Measured m = Measure(*analyser, c.bytes);
    // The size is compared for rejected layouts as well, so those rows must state 0.
    EXPECT_EQ(m.identified, c.identified);
    EXPECT_EQ(m.size, c.size);
}

// Expected sizes add up the atoms from byte 0 and leave out what follows the last one counted.
// MovZeroSizeWithTypeCountsEight: 16 + 8 + 28 = 52, without "tail". MovLargeSizeIsAdded: 16 + 40 =
// 56, where the 40 covers the 16-byte header and 24 bytes of data. MovAtomContainer: the 64 is
// counted from the end of the file-type atom and includes the 12 zero bytes ahead of the size
// field, so 16 + 64 + 16 = 96.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AtomLayouts,
    ::testing::Values(
        LayoutCase{"MovZeroSizeWithTypeCountsEight", 48, Ftyp("qt  ") + Be32(0) + "free" + Atom("mdat", 20) + "tail", true, 52},
        // A 64-bit size of 0 would leave the walk where it is for ever.
        LayoutCase{"MovZeroLargeSizeEndsTheWalk", 48, Ftyp("qt  ") + Be32(1) + "mdat" + Be64(0) + std::string(600, 'q'), true, 16},
        LayoutCase{"MovLargeSizeIsAdded", 48, Ftyp("qt  ") + Be32(1) + "mdat" + Be64(40) + std::string(24, 'm') + "end!", true, 56},
        LayoutCase{"MovFirstAtomMdat", 48, Atom("mdat", 100) + Atom("moov", 50) + std::string(64, '\0'), true, 166},
        // QuickTime's 8-byte placeholder ahead of the media data or the movie, with no file-type atom before it.
        LayoutCase{"MovFirstAtomWideBeforeMdat", 48, Atom("wide", 0) + Atom("mdat", 100) + Atom("moov", 50) + std::string(64, '\0'),
                   true, 174},
        LayoutCase{"MovFirstAtomWideBeforeMoov", 48, Atom("wide", 0) + Atom("moov", 50) + Atom("mdat", 100) + "tail", true, 174},
        LayoutCase{"MovWideBeforeA64BitMdat", 48, Atom("wide", 0) + Be32(1) + "mdat" + Be64(40) + std::string(24, 'm') + "end!",
                   true, 48},
        LayoutCase{"MovWideBeforeOtherAtomIsNotRecognised", 48, Atom("wide", 0) + Atom("free", 8) + Atom("mdat", 20), false, 0},
        LayoutCase{"MovWideOfOtherSizeIsNotRecognised", 48, Be32(16) + "wide" + Atom("mdat", 20), false, 0},
        LayoutCase{"MovWideInCapitalsIsNotRecognised", 48, Atom("WIDE", 0) + Atom("mdat", 20), false, 0},
        LayoutCase{"MovCapitalBrandIsNotRecognised", 48, Ftyp("QT  ", "FTYP") + Atom("mdat", 20), false, 0},
        LayoutCase{"MovAtomContainer", 48,
                   Ftyp("qt  ") + std::string(12, '\0') + Be32(64) + "sean" + std::string(44, 'c') + Atom("free", 8), true, 96},
        LayoutCase{"Mp4BrandInAnyCase", 50, Ftyp("ISOM", "FTYP") + Atom("mdat", 30) + std::string(40, '\0'), true, 54},
        LayoutCase{"Mp4MeasuredOverItsFirst501Atoms", 50, Mp4WithAtoms(600), true, 16 + 500 * 8},
        LayoutCase{"Mp4Above8GiBGetsNoSize", 50, Ftyp("mp42") + Be32(1) + "mdat" + Be64(9ull << 30) + std::string(64, 'd'),
                   true, 0},
        LayoutCase{"Mp4ForeignAtomEndsTheSum", 50, Ftyp("M4V ") + Atom("moov", 10) + Atom("abcd", 10), true, 34},
        LayoutCase{"ThreeGpBrandInAnyCase", 2, Ftyp("3GP4", "FTYP") + Atom("mdat", 12) + std::string(40, '\0'), true, 36},
        // A 64-bit atom counts its whole size, as in the other walks.
        LayoutCase{"ThreeGpLargeAtomIsAdded", 2, Ftyp("3g2a") + Be32(1) + "mdat" + Be64(64) + std::string(64, 'm'), true,
                   80},
        LayoutCase{"ThreeGpStillPictureBrandIsNotRecognised", 2, Ftyp("heic") + Atom("mdat", 12), false, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });
