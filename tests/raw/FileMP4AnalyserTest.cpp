// MP4 and 3GPP files of every brand ffmpeg writes, with the file-level boxes and 64-bit sizes real files hold: how
// they are told apart from QuickTime movies and still pictures, measured, carved off an image and header-checked.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "CarvingFixtures.h"
#include "raw/FileHeaderCheck.h"
#include "support/ByteBuilders.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Be32;
using velta::test::Be64;
using velta::test::Measured;

namespace {

const velta::test::SampleFamily kIsoMedia{"make-carving-isomedia-samples.sh", "carving-isomedia-samples",
                                          {"ffmpeg", "python3"}};

constexpr uint32_t k3gp = kRawType3gp, kMov = kRawTypeMov, kMp4 = kRawTypeMp4, kNone = 0;

std::string Sample(const std::string& name) { return velta::test::FamilySample(kIsoMedia, name); }

std::string FirstSector(const std::string& bytes) {
    std::string s = bytes.substr(0, 512);
    s.resize(512, '\0');
    return s;
}

SectorBytes AsSector(const std::string& sector) { return SectorBytes(reinterpret_cast<const uint8_t*>(sector.data()), 512); }

// Which of the three ISO media analysers, probed in the registry's order, takes the sector (kNone: none does).
uint32_t IdentifiedAs(const std::string& bytes) {
    const std::string sector = FirstSector(bytes);
    for (uint32_t type : {k3gp, kMov, kMp4}) {
        auto analyser = velta::test::OnlyAnalyserForType(type);
        CRawFileInfo hit;
        if (analyser != nullptr && analyser->Identify(AsSector(sector), hit)) return type;
    }
    return kNone;
}

struct SampleCase {
    const char* sample;
    uint32_t type;  // kNone: no movie type takes it
};

class IsoMediaSamples : public ::testing::TestWithParam<SampleCase> {};

std::string Atom(const std::string& type, size_t payload) {
    return Be32(static_cast<uint32_t>(8 + payload)) + type + std::string(payload, 'x');
}
std::string Ftyp(const std::string& brand, uint32_t size = 16) {
    return Be32(size) + "ftyp" + brand + std::string(size - 12, '\0');
}
std::string LargeAtom(const std::string& type, uint64_t size) {
    return Be32(1) + type + Be64(size) + std::string(size >= 16 ? size - 16 : 0, 'l');
}

struct LayoutCase {
    const char* name;
    uint32_t type;
    std::string bytes;
    uint64_t size;
};

class IsoMediaLayouts : public ::testing::TestWithParam<LayoutCase> {};

std::string RandomBytes() {
    std::string s;
    uint32_t seed = 52;
    while (s.size() < 512) {
        seed = seed * 1103515245u + 12345u;
        s += static_cast<char>(seed >> 16);
    }
    return s;
}

struct HeaderRow {
    const char* name;
    std::string bytes;
    uint32_t type;  // the one of 3GP, MOV, MP4 the sector starts; kNone for none
};

class IsoMediaHeaderRows : public ::testing::TestWithParam<HeaderRow> {};

// The header check of a deleted file's first sector, for the two types whose rule it shares with the carving.
void ExpectHeaderCheckedAs(const std::string& bytes, uint32_t expected) {
    const std::string sector = FirstSector(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(sector.data());
    for (uint32_t type : {k3gp, kMp4}) {
        EXPECT_EQ(CheckFileHeaderByType(data, nullptr, static_cast<uint16_t>(type), bytes.size()), expected == type) << type;
    }
}

}  // namespace

// Each file is taken by its own type alone, passes that type's header check only, and is measured to its last
// byte, with other bytes after it.
TEST_P(IsoMediaSamples, TakenByItsTypeAndMeasuredToItsEnd) {
    const std::string file = Sample(GetParam().sample);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(IdentifiedAs(file), GetParam().type);
    ExpectHeaderCheckedAs(file, GetParam().type);
    if (GetParam().type == kNone) return;
    auto analyser = velta::test::OnlyAnalyserForType(GetParam().type);
    ASSERT_NE(analyser, nullptr);
    const Measured m = velta::test::MeasureFirstHit(*analyser, file + std::string(5000, '\x42'));
    EXPECT_EQ(m.identifiedType, GetParam().type);
    EXPECT_EQ(m.size, file.size());
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, IsoMediaSamples,
    ::testing::Values(SampleCase{"clip-mp41.mp4", kMp4}, SampleCase{"clip-avc1.mp4", kMp4}, SampleCase{"tone.m4a", kMp4},
                      // A 3gp6 brand, and the 3g2a of 3GPP2.
                      SampleCase{"clip.3gp", k3gp}, SampleCase{"clip.3g2", k3gp}, SampleCase{"clip.mov", kMov},
                      // An isom brand over QuickTime's layout: "wide" before "mdat".
                      SampleCase{"clip-isom-wide.mp4", kMp4},
                      // Fragmented, with "sidx" or "prft" boxes between the fragments.
                      SampleCase{"clip-dash.mp4", kMp4}, SampleCase{"clip-prft.mp4", kMp4},
                      SampleCase{"clip-uuid.mp4", kMp4}, SampleCase{"clip-large-mdat.3gp", k3gp},
                      SampleCase{"clip-large-mdat.mp4", kMp4}, SampleCase{"photo.avif", kNone},
                      SampleCase{"photo.jpg", kNone}),
    [](const auto& info) { return velta::test::CaseName(info.param.sample); });

TEST_P(IsoMediaLayouts, Measured) {
    auto analyser = velta::test::OnlyAnalyserForType(GetParam().type);
    ASSERT_NE(analyser, nullptr);
    const Measured m = velta::test::MeasureFirstHit(*analyser, GetParam().bytes);
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, IsoMediaLayouts,
    ::testing::Values(
        LayoutCase{"Mp4FileLevelBoxes", kMp4,
                   Ftyp("iso6") + Atom("pdin", 8) + Atom("meta", 30) + Atom("skip", 3) + Atom("junk", 1) +
                       Atom("pnot", 12) + Atom("pict", 2) + Atom("moov", 40) + Atom("styp", 8) + Atom("sidx", 24) +
                       Atom("ssix", 12) + Atom("prft", 12) + Atom("emsg", 20) + Atom("moof", 16) + Atom("mdat", 50) +
                       "tail",
                   16 + 16 + 38 + 11 + 9 + 20 + 10 + 48 + 16 + 32 + 20 + 20 + 28 + 24 + 58},
        LayoutCase{"ThreeGpFileLevelBoxes", k3gp, Ftyp("3gp7") + Atom("uuid", 24) + Atom("meta", 8) + Atom("mdat", 20) + "tail",
                   16 + 32 + 16 + 28},
        LayoutCase{"ThreeGpLargeMdatIsAdded", k3gp, Ftyp("3gp4") + LargeAtom("mdat", 64) + Atom("moov", 8) + "tail", 16 + 64 + 16},
        // A 64-bit size that cannot hold its own header ends the walk there, rather than holding it in place.
        LayoutCase{"ThreeGpLargeSizeOfZeroEndsTheWalk", k3gp, Ftyp("3gp5") + Be32(1) + "mdat" + Be64(0) + std::string(600, 'q'), 16},
        LayoutCase{"ThreeGpLargeSizeBelowItsHeaderEndsTheWalk", k3gp,
                   Ftyp("3gp5") + Be32(1) + "mdat" + Be64(15) + std::string(600, 'q'), 16},
        LayoutCase{"Mp4LargeMdatIsAdded", kMp4, Ftyp("avc1") + LargeAtom("mdat", 40) + Atom("moov", 8) + "tail", 16 + 40 + 16},
        // Movies written back to back, as on a card: each ends where the next one's file type begins.
        LayoutCase{"Mp4EndsAtTheNextFilesType", kMp4, Ftyp("mp41") + Atom("mdat", 20) + Atom("moov", 8) + Ftyp("isom") + Atom("mdat", 4),
                   16 + 28 + 16},
        LayoutCase{"ThreeGpEndsAtTheNextFilesType", k3gp, Ftyp("3gp5") + Atom("moov", 8) + Atom("mdat", 20) + Ftyp("3gp5") + Atom("mdat", 4),
                   16 + 16 + 28},
        // QuickTime keeps its own names: an ISO box it does not know ends a movie.
        LayoutCase{"MovStopsAtAnIsoOnlyBox", kMov, Ftyp("qt  ") + Atom("mdat", 20) + Atom("sidx", 12) + Atom("moov", 8), 16 + 28}),
    velta::test::ParamName());

// The one rule of each type: the header check of a deleted file's first sector answers as the carving's Identify.
TEST_P(IsoMediaHeaderRows, HeaderCheckAndIdentifyAgree) {
    EXPECT_EQ(IdentifiedAs(GetParam().bytes), GetParam().type);
    ExpectHeaderCheckedAs(GetParam().bytes, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Brands, IsoMediaHeaderRows,
    ::testing::Values(
        HeaderRow{"Isom", Ftyp("isom"), kMp4}, HeaderRow{"Mp42", Ftyp("mp42", 24), kMp4},
        HeaderRow{"M4vInCapitals", Be32(20) + "FTYPM4V " + std::string(8, '\0'), kMp4},
        HeaderRow{"Mp41", Ftyp("mp41"), kMp4}, HeaderRow{"Avc1", Ftyp("avc1"), kMp4}, HeaderRow{"Iso2", Ftyp("iso2"), kMp4},
        HeaderRow{"Iso5", Ftyp("iso5"), kMp4}, HeaderRow{"Iso6", Ftyp("iso6"), kMp4}, HeaderRow{"Dash", Ftyp("dash"), kMp4},
        HeaderRow{"M4a", Ftyp("M4A "), kMp4}, HeaderRow{"M4b", Ftyp("M4B "), kMp4}, HeaderRow{"F4v", Ftyp("f4v "), kMp4},
        HeaderRow{"Msnv", Ftyp("MSNV"), kMp4}, HeaderRow{"Xavc", Ftyp("XAVC"), kMp4},
        HeaderRow{"Gp4", Ftyp("3gp4"), k3gp}, HeaderRow{"Gp6", Ftyp("3gp6"), k3gp}, HeaderRow{"G2b", Ftyp("3g2b"), k3gp},
        HeaderRow{"Gp5InCapitals", Be32(16) + "FTYP3GP5" + std::string(4, '\0'), k3gp},
        HeaderRow{"QuickTime", Ftyp("qt  "), kMov},
        HeaderRow{"Heic", Ftyp("heic"), kNone}, HeaderRow{"Heix", Ftyp("heix"), kNone}, HeaderRow{"Mif1", Ftyp("mif1"), kNone},
        HeaderRow{"Msf1", Ftyp("msf1"), kNone}, HeaderRow{"Avif", Ftyp("avif"), kNone},
        // The file-type atom's own size: at least 16, a multiple of 4, at most 256.
        HeaderRow{"FtypOf256", Ftyp("mp41", 256), kMp4}, HeaderRow{"FtypOf12", Be32(12) + "ftypmp41" + Be32(0), kNone},
        HeaderRow{"FtypOf18", Ftyp("mp41", 18), kNone}, HeaderRow{"FtypOf260", Ftyp("mp41", 260), kNone},
        HeaderRow{"FtypOf64Bits", Be32(1) + "ftypmp41" + Be64(24), kNone},
        HeaderRow{"BrandNotPrintable", Ftyp(std::string("mp4\x01", 4)), kNone},
        HeaderRow{"BrandNotPrintable3gp", Ftyp(std::string("3gp\x00", 4)), kNone},
        HeaderRow{"Zeros", std::string(512, '\0'), kNone}, HeaderRow{"RandomBytes", RandomBytes(), kNone},
        HeaderRow{"Text", "The quick brown fox jumps over the lazy dog, ftypisom in the middle.", kNone}),
    velta::test::ParamName());

// Every sample of the family, twice, between gaps of zeros and random bytes: the probe carves each movie back
// exact as its type and nothing where none starts.
TEST(IsoMediaCarve, EveryMovieBackExactBesideOtherFiles) {
    const std::string samples = velta::test::FamilySamplesDir(kIsoMedia);
    ASSERT_FALSE(samples.empty());
    const std::string dir = velta::test::ScratchDir("isomedia-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --seed 49"), 0);
    std::map<uint64_t, velta::test::LaidSample> byOffset;
    for (const velta::test::LaidSample& s : velta::test::ReadLaidSamples(dir + "/manifest.tsv")) byOffset[s.offset] = s;
    ASSERT_EQ(byOffset.size(), 28u);

    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types mp4,3gp,mov,jpg 2>/dev/null",
                                    &carve),
              0);
    std::map<std::string, std::string> hashes = velta::test::Sha256ByPath(dir + "/out");
    std::map<std::string, size_t> carvedOf;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        const auto it = byOffset.find(c.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no sample starts: " << c.path;
        EXPECT_EQ(hashes[c.path], it->second.sha) << it->second.name << " carved as " << c.path;
        ++carvedOf[it->second.name];
    }
    for (const auto& [offset, s] : byOffset) {
        EXPECT_EQ(carvedOf[s.name], s.name == "photo.avif" ? 0u : 2u) << s.name;
    }
}
