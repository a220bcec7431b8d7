// The RAR analyser on archives of the 5.0 format, on RAR 4 archives closed by the longer end blocks of RAR 3 and
// later and on RAR 4 members packed bigger than they are (written by the fixture script as the published formats
// lay them out), on the start test that the carving and the header check of deleted files share, and on RAR 5
// headers that break off or run far.
#include "raw/analysers/FileRARAnalyser.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "raw/FileHeaderCheck.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Le32;
using velta::test::Measured;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

const velta::test::SampleFamily kRarSamples{"make-carving-rar-samples.sh", "carving-rar-samples", {"python3"}};

std::string RarSamplesDir() { return velta::test::FamilySamplesDir(kRarSamples); }
std::string RarSample(const std::string& name) { return velta::test::FamilySample(kRarSamples, name); }

Measured Measure(const std::string& bytes) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeRar);
    if (!analyser) return {};
    return velta::test::MeasureFirstHit(*analyser, bytes);
}

// Bytes that follow a file on a disk: no signature, not zero.
std::string After(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 9001;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) | 1);
    }
    return s;
}

const char* const kSamples[] = {"rar5-stored.rar",       "rar5-comment.rar",        "rar5-large.rar",
                                "rar4-end-crc.rar",      "rar4-end-reserved.rar",   "rar4-incompressible.rar",
                                "rar4-long-name.rar"};

class RarArchives : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(RarArchives, MeasuredToTheEndBlock) {
    const std::string file = RarSample(GetParam());
    ASSERT_FALSE(file.empty());
    const Measured m = Measure(file + After(4000));
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.typeCode, static_cast<uint32_t>(kRawTypeRar));
    EXPECT_EQ(m.size, file.size());
}

INSTANTIATE_TEST_SUITE_P(Rar, RarArchives, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return velta::test::CaseName(info.param); });

// The archives laid on an image between other bytes and carved by the probe come back exact, and a RAR reader
// takes every one of them.
TEST(RarCarve, ArchivesBackExactFromAnImage) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"unrar-free"}));
    const std::string samples = RarSamplesDir();
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("rar-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --seed 66"), 0);
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), 2 * std::size(kSamples));
    std::string out;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types 66 2>/dev/null", &out), 0);
    const std::vector<velta::test::CarvedFile> carved = velta::test::ParseCarvedFiles(out);
    EXPECT_EQ(carved.size(), originals.size());
    std::map<uint64_t, velta::test::CarvedFile> byOffset;
    for (const velta::test::CarvedFile& c : carved) byOffset[c.startSector * 512] = c;
    for (const velta::test::LaidSample& o : originals) {
        const auto it = byOffset.find(o.offset);
        ASSERT_NE(it, byOffset.end()) << o.name << " at " << o.offset << " was not carved";
        EXPECT_EQ(velta::test::Sha256File(it->second.path), o.sha) << o.name;
        const std::string x = dir + "/x-" + std::to_string(o.offset);
        EXPECT_EQ(RunShell("mkdir -p " + x + " && unrar-free -x -f '" + it->second.path + "' " + x + "/ >/dev/null 2>&1"), 0)
            << o.name;
    }
}

// A member packed bigger than it is goes in when its header CRC holds; with the CRC broken the walk ends before
// it, as at any block that fails its test.
TEST(Rar4Walk, BrokenCrcOnAMemberPackedBiggerEndsTheWalk) {
    std::string file = RarSample("rar4-incompressible.rar");
    ASSERT_GT(file.size(), 3134u);
    ASSERT_EQ(file.substr(3136, 3), std::string("\x74\x00\x80", 3));  // the second member packed bigger
    file[3134] ^= 1;
    const Measured m = Measure(file + After(4000));
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.size, 3134u);
}

namespace {

struct StartRow {
    const char* what;
    std::function<std::string()> sector;
    bool rar;
};

class RarStarts : public ::testing::TestWithParam<StartRow> {};

std::string Sample(const char* name) { return RarSample(name).substr(0, 512); }

}  // namespace

// One rule: the carving takes a sector as a RAR start exactly when the header check passes it as a RAR file's.
TEST_P(RarStarts, CarvingAndHeaderCheckAgree) {
    std::string bytes = GetParam().sector();
    bytes.resize(512, '\0');
    const auto* sector = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(CheckFileHeaderByType(sector, nullptr, kRawTypeRar, 0), GetParam().rar);
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeRar);
    ASSERT_TRUE(analyser);
    CRawFileInfo hit;
    EXPECT_EQ(analyser->Identify(SectorBytes(sector, 512), hit), GetParam().rar);
}

INSTANTIATE_TEST_SUITE_P(
    Rar, RarStarts,
    ::testing::Values(StartRow{"Rar5Stored", [] { return Sample("rar5-stored.rar"); }, true},
                      StartRow{"Rar5Comment", [] { return Sample("rar5-comment.rar"); }, true},
                      StartRow{"Rar4", [] { return Sample("rar4-end-crc.rar"); }, true},
                      StartRow{"Rar5MarkerAlone", [] { return std::string("Rar!\x1A\x07\x01\x00", 8); }, true},
                      StartRow{"UnknownVersion", [] { return std::string("Rar!\x1A\x07\x02\x00", 8); }, false},
                      StartRow{"Rar5MarkerCut", [] { return std::string("Rar!\x1A\x07\x01\x01", 8); }, false},
                      StartRow{"UpperCase", [] { return std::string("RAR!\x1A\x07\x00", 7); }, false},
                      StartRow{"Zeros", [] { return std::string(); }, false},
                      StartRow{"RandomBytes", [] { return After(512); }, false},
                      StartRow{"Text", [] { return std::string("Rar! is how the archive begins\n"); }, false},
                      StartRow{"ZipHeader", [] { return std::string("PK\x03\x04\x14\0\0\0\x08\0", 10); }, false}),
    [](const auto& info) { return velta::test::CaseName(info.param.what); });

namespace {

std::string Vint(uint64_t v) {
    std::string s;
    for (; v >= 0x80; v >>= 7) s += static_cast<char>((v & 0x7F) | 0x80);
    return s + static_cast<char>(v);
}

// A RAR 5 header with its CRC (broken when asked); the data area follows it when given.
std::string Header5(uint64_t type, const std::string& fields, const std::string* data = nullptr, bool badCrc = false) {
    const std::string body = Vint(type) + Vint(data ? 0x0002 : 0) + (data ? Vint(data->size()) : "") + fields;
    const std::string sized = Vint(body.size()) + body;
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sized.data()), static_cast<uInt>(sized.size())));
    if (badCrc) crc ^= 1;
    return Le32(crc) + sized + (data ? *data : "");
}
const std::string kMarker5("Rar!\x1A\x07\x01\x00", 8);
std::string Main5() { return Header5(1, Vint(0)); }
std::string End5() { return Header5(5, Vint(0)); }
// A stored file holding data.
std::string File5(const std::string& data, bool badCrc = false) {
    const std::string fields = Vint(0) + Vint(data.size()) + Vint(0644) + Vint(0) + Vint(1) + Vint(1) + "f";
    return Header5(2, fields, &data, badCrc);
}

struct Rar5Case {
    const char* name;
    // The bytes and the size they are to get (0: no length).
    std::function<std::pair<std::string, uint64_t>()> make;
};

class Rar5Headers : public ::testing::TestWithParam<Rar5Case> {};

}  // namespace

TEST_P(Rar5Headers, Measured) {
    const auto [bytes, size] = GetParam().make();
    const Measured m = Measure(bytes);
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.size, size);
}

INSTANTIATE_TEST_SUITE_P(
    Rar, Rar5Headers,
    ::testing::Values(
        // A header whose CRC does not hold ends the walk before it, as a RAR 4 block that fails its test does.
        Rar5Case{"BrokenHeaderEndsTheWalk",
                 [] {
                     const std::string good = kMarker5 + Main5() + File5("abc");
                     return std::pair{good + File5("defg", true) + End5() + After(600), good.size()};
                 }},
        // The archive's own header must come first; behind an encryption header nothing can be read.
        Rar5Case{"FirstHeaderNotTheArchives",
                 [] { return std::pair{kMarker5 + File5("abc") + End5() + After(600), uint64_t{0}}; }},
        Rar5Case{"EncryptedHeaders",
                 [] { return std::pair{kMarker5 + Header5(4, Vint(0) + Vint(0) + Vint(15) + std::string(16, 's')) + After(600),
                                       uint64_t{0}}; }},
        // A header size past the format's 2 MiB is no header.
        Rar5Case{"HeaderSizeAbove2MiB",
                 [] {
                     const std::string good = kMarker5 + Main5();
                     return std::pair{good + Le32(0) + Vint(3u << 20) + Vint(2) + After(600), good.size()};
                 }},
        // A data area that would carry the walk past 8 GiB, and one cut by the device's end: no length.
        Rar5Case{"DataPast8GiB",
                 [] {
                     const std::string fields = Vint(0) + Vint(1) + Vint(0644) + Vint(0) + Vint(1) + Vint(1) + "f";
                     const std::string body = Vint(2) + Vint(0x0002) + Vint(9ull << 30) + fields;
                     const std::string sized = Vint(body.size()) + body;
                     const uint32_t crc = static_cast<uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(sized.data()), static_cast<uInt>(sized.size())));
                     return std::pair{kMarker5 + Main5() + Le32(crc) + sized + After(2000), uint64_t{0}};
                 }},
        Rar5Case{"CutByTheEnd", [] { return std::pair{kMarker5 + Main5() + File5(After(5000)).substr(0, 600), uint64_t{0}}; }}),
    [](const auto& info) { return velta::test::CaseName(info.param.name); });
