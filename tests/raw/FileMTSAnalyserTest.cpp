// The MTS analyser on ffmpeg's transport streams behind a camcorder's table packets: null packets all through a
// stream, clips in a row as a camcorder writes them, carved from an image; and the M2TS/MTS header test.
#include "raw/analysers/FileMTSAnalyser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "raw/FileHeaderCheck.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

namespace {

const velta::test::SampleFamily kMtsSamples{"make-carving-mts-samples.sh", "carving-mts-samples", {"ffmpeg", "python3"}};

std::string Sample(const std::string& name) { return velta::test::FamilySample(kMtsSamples, name); }

std::string RandomSectors(std::mt19937& rng, size_t sectors) {
    std::string s(sectors * 512, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

}  // namespace

// Three clips in a row, the first two closed on a sector boundary so that the next starts right after their last
// packet, the third followed by the zeros of its last sector; then the second clip again between random bytes. Each
// comes back whole, though null packets pad each of them throughout.
TEST(FileMTSAnalyser, ClipsInARowCarvedWhole) {
    const std::string clips[] = {Sample("clip-1.mts"), Sample("clip-2.mts"), Sample("clip-3.mts")};
    for (const std::string& clip : clips) ASSERT_FALSE(clip.empty());
    // The padding the mux rate asks for: null packets (PID 1FFF) followed by other packets well inside each clip.
    for (const std::string& clip : clips) {
        size_t nullThenData = 0;
        for (size_t p = 0; p + 2 * 192 <= clip.size() / 2; p += 192) {
            const bool isNull = (static_cast<uint8_t>(clip[p + 5]) & 0x1F) == 0x1F && static_cast<uint8_t>(clip[p + 6]) == 0xFF;
            const bool nextNull = (static_cast<uint8_t>(clip[p + 197]) & 0x1F) == 0x1F && static_cast<uint8_t>(clip[p + 198]) == 0xFF;
            if (isNull && !nextNull) ++nullThenData;
        }
        ASSERT_GT(nullThenData, 3u);
    }
    std::mt19937 rng(53);
    std::string image = RandomSectors(rng, 8);
    std::map<uint64_t, const std::string*> laid;
    const std::string* order[] = {&clips[0], &clips[1], &clips[2], &clips[1]};
    for (size_t i = 0; i < 4; ++i) {
        if (i == 3) image += RandomSectors(rng, 16);
        laid[image.size() / 512] = order[i];
        image += *order[i];
        image.resize((image.size() + 511) / 512 * 512, '\0');
    }
    image += RandomSectors(rng, 16);
    const std::string dir = velta::test::ScratchDir("mts-clips-in-a-row");
    velta::test::WriteFileBytes(dir + "/image.img", image);
    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types mts 2>/dev/null",
                                    &carve),
              0);
    std::map<uint64_t, std::string> carved;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) carved[c.startSector] = c.path;
    EXPECT_EQ(carved.size(), laid.size()) << carve;
    for (const auto& [sector, clip] : laid) {
        ASSERT_TRUE(carved.count(sector)) << "no clip at sector " << sector << "\n" << carve;
        EXPECT_TRUE(velta::test::ReadFileBytes(carved[sector]) == *clip) << "the clip at sector " << sector;
    }
}

namespace {

struct HeaderCase {
    const char* name;
    std::function<std::string()> sector;
    bool passes;
};

class MtsHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

}  // namespace

// The first sector of a real stream passes the test deleted .mts and .m2ts files are checked with; other data does
// not.
TEST_P(MtsHeaderCheck, FirstSector) {
    std::string sector = GetParam().sector();
    ASSERT_FALSE(sector.empty());
    sector.resize(512, '\0');
    for (uint16_t type : {kRawTypeMts, kRawTypeM2ts}) {
        EXPECT_EQ(CheckFileHeaderByType(reinterpret_cast<const uint8_t*>(sector.data()), nullptr, type, 100000),
                  GetParam().passes)
            << type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, MtsHeaderCheck,
    ::testing::Values(HeaderCase{"CamcorderClip", [] { return Sample("clip-1.mts").substr(0, 512); }, true},
                      HeaderCase{"OpenClip", [] { return Sample("clip-3.mts").substr(0, 512); }, true},
                      HeaderCase{"PlainPacketsOf188", [] { return Sample("plain.ts").substr(0, 512); }, true},
                      HeaderCase{"RandomBytes",
                                 [] {
                                     std::mt19937 rng(3);
                                     return RandomSectors(rng, 1);
                                 },
                                 false},
                      HeaderCase{"Zeros", [] { return std::string(512, '\0'); }, false},
                      HeaderCase{"Text", [] { return std::string("GGGG is no stream, nor are these words.\n"); }, false},
                      HeaderCase{"PlainPacketsCutAfterTwo", [] { return Sample("plain.ts").substr(0, 376); }, false}),
    velta::test::ParamName());

// The first sectors of the pictures the other carving tests use are none of a transport stream.
TEST(MtsHeaderCheck, OtherTypesFirstSectorsFail) {
    const auto sectors = velta::test::FamilyFirstSectors(velta::test::kPictureSamples);
    ASSERT_GT(sectors.size(), 10u);
    for (const auto& [name, sector] : sectors) {
        for (uint16_t type : {kRawTypeMts, kRawTypeM2ts}) {
            EXPECT_FALSE(CheckFileHeaderByType(reinterpret_cast<const uint8_t*>(sector.data()), nullptr, type, 100000))
                << name;
        }
    }
}
