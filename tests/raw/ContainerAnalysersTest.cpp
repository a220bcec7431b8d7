// The ZIP, compound-document, early Word, WordPerfect and archive analysers on files made by real tools and by the
// fixture script's writers, on the typing rules, and on headers built to loop or to run past their data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/model/CScanSettings.h"
#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "raw/RawAnalyserRegistry.h"
#include "raw/SectorWindowReader.h"
#include "raw/analysers/FileOLEAnalyser.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Le16;
using velta::test::Le32;
using velta::test::Le64;
using velta::test::Measured;
using velta::test::PutLe16;
using velta::test::PutLe32;
using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

const velta::test::SampleFamily kContainers{"make-carving-containers-samples.sh", "carving-containers",
                                           {"zip", "gzip", "tar", "gcab", "lha", "python3"}};

std::string ContainerSamplesDir() { return velta::test::FamilySamplesDir(kContainers); }
std::string ContainerSample(const std::string& name) { return velta::test::FamilySample(kContainers, name); }

// The registry's analyser of one class.
std::unique_ptr<IRawFileAnalyser> Analyser(int classCode) {
    RawAnalyserList all;
    CreateAllRawAnalysers(all);
    for (auto& a : all) {
        if (a->typeCode == classCode) return std::move(a);
    }
    ADD_FAILURE() << "no analyser of class " << classCode;
    return nullptr;
}

// Identify on the first sector, then the length step when the header gave no size.
Measured Measure(int classCode, const std::string& bytes) {
    auto analyser = Analyser(classCode);
    if (!analyser) return {};
    return velta::test::MeasureFirstHit(*analyser, bytes);
}

// Bytes that follow a file on a disk: no signature, not zero.
std::string After(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) | 1);
    }
    return s;
}


struct SampleCase {
    const char* sample;
    int analyser;
    uint32_t type;
};

class ContainerToolSamples : public ::testing::TestWithParam<SampleCase> {};

}  // namespace

TEST_P(ContainerToolSamples, CarvedExactAndTyped) {
    const SampleCase& c = GetParam();
    const std::string file = ContainerSample(c.sample);
    ASSERT_FALSE(file.empty());
    const Measured m = Measure(c.analyser, file + After(6000));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, file.size());
    EXPECT_EQ(m.typeCode, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ContainerToolSamples,
    ::testing::Values(SampleCase{"archive.zip", kRawTypeZip, kRawTypeZip}, SampleCase{"package.zip", kRawTypeZip, kRawTypeZip},
                      SampleCase{"report.docx", kRawTypeZip, kRawTypeDocx}, SampleCase{"sheet.xlsx", kRawTypeZip, kRawTypeXlsx},
                      SampleCase{"slides.pptx", kRawTypeZip, kRawTypePptx}, SampleCase{"drawing.cdr", kRawTypeZip, kRawTypeCdr},
                      // Extra fields in every central header, and an archive comment after the end record.
                      SampleCase{"extra-fields.zip", kRawTypeZip, kRawTypeZip},
                      // Data descriptors: zip writing to a pipe (deflated, and an empty file stored), Python's
                      // zipfile on a stream (deflated and stored, also with ZIP64 sizes), a JAR, Office and drawing
                      // packages written so, and a "mimetype" package without extra fields (a plain ZIP).
                      SampleCase{"piped.zip", kRawTypeZip, kRawTypeZip}, SampleCase{"stream.zip", kRawTypeZip, kRawTypeZip},
                      SampleCase{"stream64.zip", kRawTypeZip, kRawTypeZip}, SampleCase{"library.jar", kRawTypeZip, kRawTypeZip},
                      SampleCase{"streamed.docx", kRawTypeZip, kRawTypeDocx}, SampleCase{"streamed.cdr", kRawTypeZip, kRawTypeCdr},
                      SampleCase{"streamed-package.zip", kRawTypeZip, kRawTypeZip},
                      // ZIP64 sizes in the local headers' extra fields; with zip -fz also the ZIP64 end record and
                      // its locator.
                      SampleCase{"seekable64.zip", kRawTypeZip, kRawTypeZip}, SampleCase{"forced64.zip", kRawTypeZip, kRawTypeZip},
                      SampleCase{"letter.doc", kRawTypeOle, kRawTypeDoc}, SampleCase{"ledger.xls", kRawTypeOle, kRawTypeXls},
                      SampleCase{"deck.ppt", kRawTypeOle, kRawTypePpt}, SampleCase{"ledger-4k.xls", kRawTypeOle, kRawTypeXls},
                      SampleCase{"other.mof", kRawTypeOle, kRawTypeMof}, SampleCase{"notes.gz", kRawTypeGz, kRawTypeGz},
                      SampleCase{"random.gz", kRawTypeGz, kRawTypeGz}, SampleCase{"cabinet.cab", kRawTypeCab, kRawTypeCab},
                      SampleCase{"archive.rar", kRawTypeRar, kRawTypeRar}, SampleCase{"archive.lzh", kRawTypeLzh, kRawTypeLzh}),
    [](const auto& info) { return velta::test::CaseName(info.param.sample); });

// The carved files read back with the formats' own tools; the RAR writer's members equal the ZIP's.
TEST(CarvedFiles, ReadersAcceptThem) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"unrar-free", "gcab", "lha", "gzip", "python3"}));
    const std::string dir = ScratchDir("readers");
    struct Reader {
        const char* sample;
        int analyser;
        std::string command;  // %s: the carved file
    };
    const Reader readers[] = {
        {"archive.zip", kRawTypeZip, "python3 -m zipfile -e %s " + dir + "/zip"},
        {"report.docx", kRawTypeZip, "python3 -m zipfile -t %s"},
        {"drawing.cdr", kRawTypeZip, "python3 -m zipfile -t %s"},
        {"archive.rar", kRawTypeRar, "mkdir -p " + dir + "/rar && unrar-free -x -f %s " + dir + "/rar/"},
        {"cabinet.cab", kRawTypeCab, "gcab -t %s"},
        {"archive.lzh", kRawTypeLzh, "lha t %s"},
        {"random.gz", kRawTypeGz, "gzip -t < %s"},
    };
    for (const Reader& r : readers) {
        const std::string file = ContainerSample(r.sample);
        ASSERT_FALSE(file.empty());
        const Measured m = Measure(r.analyser, file + After(3000));
        ASSERT_GT(m.size, 0u) << r.sample;
        const std::string carved = dir + "/" + r.sample;
        velta::test::WriteFileBytes(carved, file.substr(0, m.size));
        std::string command = r.command;
        command.replace(command.find("%s"), 2, carved);
        EXPECT_EQ(RunShell(command + " >/dev/null 2>&1"), 0) << command;
    }
    for (const char* member : {"notes.txt", "random.bin"}) {
        const std::string zipped = velta::test::Sha256File(dir + "/zip/" + member);
        EXPECT_FALSE(zipped.empty()) << member;
        EXPECT_EQ(velta::test::Sha256File(dir + "/rar/" + member), zipped) << member;
    }
}

// tar's own output ends with two zero blocks and then zeros up to its record size; the carve ends after the two,
// where tar itself (its block numbers) says the archive ends, and tar reads every member back from it. Folders,
// links and empty files (entries of size 0) are entries like any other.
class TarToolSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(TarToolSamples, CarvedToTheEndBlocks) {
    const std::string name = GetParam();
    const std::string file = ContainerSample(name);
    ASSERT_FALSE(file.empty());
    const std::string dir = ScratchDir("tar-complete");
    const std::string original = ContainerSamplesDir() + "/" + name;
    std::string listing;
    ASSERT_EQ(RunShell("tar -tvR -f " + original + " | awk '/Block of NULs/ { sub(\":\", \"\", $2); print $2 }'", &listing), 0);
    ASSERT_FALSE(listing.empty()) << "tar names no end block";
    const uint64_t endBlocks = std::stoull(listing);
    const Measured m = Measure(kRawTypeTar, file + After(3000));
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.size, (endBlocks + 2) * 512);
    ASSERT_LE(m.size, file.size());
    EXPECT_EQ(file.find_first_not_of('\0', m.size), std::string::npos) << "only zeros are left out";
    velta::test::WriteFileBytes(dir + "/carved-" + name, file.substr(0, m.size));
    const std::string a = dir + "/a-" + name, b = dir + "/b-" + name;
    ASSERT_EQ(RunShell("rm -rf " + a + " " + b + " && mkdir -p " + a + " " + b + " && tar xf " + original + " -C " + a +
                       " && tar xf " + dir + "/carved-" + name + " -C " + b), 0);
    ASSERT_EQ(RunShell("diff -r --no-dereference " + a + " " + b), 0);
    EXPECT_FALSE(velta::test::Sha256Tree(b).empty());
}

INSTANTIATE_TEST_SUITE_P(Samples, TarToolSamples,
                         ::testing::Values("one.tar", "archive.tar", "folders-gnu.tar", "folders-posix.tar"),
                         [](const auto& info) { return velta::test::CaseName(info.param); });

namespace {

struct ZipCase {
    const char* name;
    std::string (*bytes)();
    bool sized;
    uint64_t size;
};

class ZipLayouts : public ::testing::TestWithParam<ZipCase> {};

std::string LocalHeader(uint16_t method, const std::string& name, const std::string& data) {
    std::string h = "PK\x03\x04" + Le16(20) + Le16(0) + Le16(method) + Le32(0) + Le32(0) + Le32(static_cast<uint32_t>(data.size())) +
                    Le32(static_cast<uint32_t>(data.size())) + Le16(static_cast<uint16_t>(name.size())) + Le16(0);
    return h + name + data;
}
std::string EndRecord(const std::string& comment = "") {
    return "PK\x05\x06" + std::string(16, '\0') + Le16(static_cast<uint16_t>(comment.size())) + comment;
}
// A local header of an entry written with a data descriptor: crc and sizes 0, the sizes after the data.
std::string DescribedHeader(uint16_t method, const std::string& name, const std::string& extra = "") {
    return "PK\x03\x04" + Le16(20) + Le16(8) + Le16(method) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
           Le16(static_cast<uint16_t>(name.size())) + Le16(static_cast<uint16_t>(extra.size())) + name + extra;
}
const std::string kZip64ZeroSizes = Le16(1) + Le16(16) + std::string(16, '\0');
std::string Descriptor(bool signature, const std::string& data, uint64_t compressed, bool wide) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const std::string sizes = wide ? Le64(compressed) + Le64(data.size())
                                   : Le32(static_cast<uint32_t>(compressed)) + Le32(static_cast<uint32_t>(data.size()));
    return (signature ? std::string("PK\x07\x08") : std::string()) + Le32(crc) + sizes;
}
// A raw deflate stream, as ZIP entries hold it.
std::string Deflated(const std::string& data) {
    std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}
const std::string kText = [] {
    std::string t;
    for (int i = 0; i < 400; ++i) t += "sector " + std::to_string(i * 7919 % 1000) + " cluster\n";
    return t;
}();
// A described entry deflated: header, data, descriptor.
std::string DeflatedEntry(bool signature, bool zip64) {
    const std::string data = Deflated(kText);
    return DescribedHeader(8, "a.txt", zip64 ? kZip64ZeroSizes : "") + data + Descriptor(signature, kText, data.size(), zip64);
}
// A ZIP64 entry: both sizes all ones, the real ones in the extra field (id 1). Summed in 32 bits the header's
// length wraps to one byte short of its data, where this entry's 'P' and its data "K\x05\x06…" form an end record.
std::string Zip64Entry() {
    std::string h = "PK\x03\x04" + Le16(45) + Le16(0) + Le16(0) + Le32(0) + Le32(0) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) +
                    Le16(5) + Le16(20) + "a.txt";
    const std::string data = "K\x05\x06" + std::string(19, '\0');
    const std::string sizes = std::string(8, '\0').replace(0, 4, Le32(static_cast<uint32_t>(data.size())));
    std::string extra = Le16(1) + Le16(16) + sizes + sizes;
    extra.back() = 'P';  // the high byte of a size of 22: not a real archive's, but shows where a wrapped sum lands
    return h + extra + data;
}

}  // namespace

TEST_P(ZipLayouts, Measured) {
    const ZipCase& c = GetParam();
    const Measured m = Measure(kRawTypeZip, c.bytes());
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size != 0, c.sized);
    EXPECT_EQ(m.size, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ZipLayouts,
    ::testing::Values(
        ZipCase{"FirstRecordMethod12GivesNoSize", [] { return LocalHeader(12, "a.txt", "abc") + EndRecord() + After(600); }, false, 0},
        ZipCase{"Method12EndsTheWalkBeforeIt",
                [] { return LocalHeader(0, "a.txt", "abc") + LocalHeader(12, "b.txt", "d") + After(600); }, true, 38},
        ZipCase{"LongNameEndsTheWalk",
                [] { return LocalHeader(0, "a.txt", "abc") + LocalHeader(0, std::string(1041, 'n'), "") + After(600); }, true, 38},
        // Cut by the end of what can be read before the end record: never a cut length.
        ZipCase{"CutArchiveGetsNoSize", [] { return LocalHeader(0, "a.txt", std::string(2013, 'z')); }, false, 0},
        // An end record counted as the device ends is a whole archive.
        ZipCase{"EndRecordAtTheDeviceEnd", [] { return LocalHeader(0, "a.txt", std::string(967, 'z')) + EndRecord(); }, true,
                1024},
        // A ZIP64 size past the largest carved length: never a length wrapped in 32 bits.
        ZipCase{"Zip64FirstEntryGivesNoSize", [] { return Zip64Entry() + EndRecord() + After(600); }, false, 0},
        ZipCase{"Zip64EntryEndsTheWalkBeforeIt", [] { return LocalHeader(0, "a.txt", "abc") + Zip64Entry() + EndRecord() + After(600); },
                true, 38},
        // The end record closes the archive: what follows it is not counted, its comment is.
        ZipCase{"EndRecordCommentCounted", [] { return LocalHeader(0, "a.txt", "abc") + EndRecord("made here") + After(600); },
                true, 38 + 22 + 9},
        ZipCase{"WalkEndsAtTheEndRecord",
                [] { return LocalHeader(0, "a.txt", "abc") + EndRecord() + LocalHeader(0, "b.txt", "d") + EndRecord() + After(600); },
                true, 38 + 22},
        ZipCase{"EndRecordCommentCutByTheEnd", [] { return LocalHeader(0, "a.txt", "abc") + EndRecord(std::string(2000, 'c')).substr(0, 600); },
                false, 0},
        // Data descriptors no tool here writes: without a signature, 32-bit and ZIP64 sizes.
        ZipCase{"DescriptorWithoutSignature", [] { return DeflatedEntry(false, false) + EndRecord() + After(600); }, true,
                DeflatedEntry(false, false).size() + 22},
        ZipCase{"Zip64DescriptorWithoutSignature", [] { return DeflatedEntry(false, true) + EndRecord() + After(600); }, true,
                DeflatedEntry(false, true).size() + 22},
        // Stored data that holds a descriptor signature whose size is not its distance: the search goes on past it.
        ZipCase{"StoredDataHoldingASignature",
                [] {
                    const std::string data = "abc" + Descriptor(true, "xyz", 7, false) + "def";
                    return DescribedHeader(0, "a.txt") + data + Descriptor(true, data, data.size(), false) + EndRecord() + After(600);
                },
                true, 30 + 5 + 22 + 16 + 22},
        // A deflate stream that does not inflate is no entry; one cut by the end of what can be read is a cut archive.
        ZipCase{"DamagedDeflateEndsTheWalkBeforeIt",
                [] { return LocalHeader(0, "a.txt", "abc") + DescribedHeader(8, "b.txt") + std::string(64, '\xFF') + After(600); },
                true, 38},
        ZipCase{"DeflateCutByTheEnd", [] { return DescribedHeader(8, "a.txt") + Deflated(After(3000)).substr(0, 1500); }, false, 0},
        ZipCase{"StoredDescriptorNeverFound", [] { return DescribedHeader(0, "a.txt") + After(3000); }, false, 0}),
    [](const ::testing::TestParamInfo<ZipCase>& info) { return std::string(info.param.name); });

// The type rules over the first four directory entries, in both ways they combine.
namespace {

struct RuleCase {
    const char* name;
    std::vector<std::u16string> entries;  // E0 to E3
    bool rootClassIdZero;
    uint32_t lastMatch;   // 512-byte sectors
    uint32_t firstMatch;  // 4096-byte sectors
};

class CompoundTypeRules : public ::testing::TestWithParam<RuleCase> {};

std::array<uint8_t, 512> DirectorySector(const RuleCase& c) {
    std::array<uint8_t, 512> sector{};
    for (size_t i = 0; i < c.entries.size() && i < 4; ++i) {
        const std::u16string& name = c.entries[i];
        for (size_t k = 0; k < name.size() && k < 32; ++k) {
            sector[i * 128 + 2 * k] = static_cast<uint8_t>(name[k]);
            sector[i * 128 + 2 * k + 1] = static_cast<uint8_t>(name[k] >> 8);
        }
    }
    if (!c.rootClassIdZero) sector[80] = 0x11;
    return sector;
}

}  // namespace

TEST_P(CompoundTypeRules, Typed) {
    const RuleCase& c = GetParam();
    const std::array<uint8_t, 512> sector = DirectorySector(c);
    EXPECT_EQ(CompoundDocumentType(sector, CompoundRuleOrder::LastMatch), c.lastMatch);
    EXPECT_EQ(CompoundDocumentType(sector, CompoundRuleOrder::FirstMatch), c.firstMatch);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CompoundTypeRules,
    ::testing::Values(
        RuleCase{"WordDocumentInAnyEntry", {u"Root Entry", u"1Table", u"Data", u"WordDocument"}, true, kRawTypeDoc, kRawTypeDoc},
        RuleCase{"WordDocumentAsRoot", {u"WordDocument"}, true, kRawTypeDoc, kRawTypeDoc},
        RuleCase{"WorkbookSecond", {u"Root Entry", u"Workbook"}, true, kRawTypeXls, kRawTypeXls},
        RuleCase{"BookThird", {u"Root Entry", u"x", u"Book"}, true, kRawTypeXls, kRawTypeXls},
        RuleCase{"WorkbookFourthIsNotCounted", {u"Root Entry", u"a", u"b", u"Workbook"}, true, 0, 0},
        RuleCase{"PowerPointThirdWithPictures", {u"Root Entry", u"Pictures", u"PowerPoint Document"}, true, kRawTypePpt, kRawTypePpt},
        RuleCase{"PicturesIsAPrefix", {u"Root Entry", u"Pictures Two"}, true, kRawTypePpt, kRawTypePpt},
        RuleCase{"PP40", {u"Root Entry", u"PP40"}, true, kRawTypePpt, kRawTypePpt},
        RuleCase{"Scene", {u"Root Entry", u"a", u"b", u"Scene"}, true, kRawTypeMax, kRawTypeMax},
        RuleCase{"Visio", {u"Root Entry", u"VisioDocument"}, true, kRawTypeVsd, kRawTypeVsd},
        RuleCase{"PerfectOfficeDocument", {u"Root Entry", u"PerfectOffice_MAIN", u"PerfectOffice_OBJECTS", u"x"}, false,
                 kRawTypeWpd, kRawTypeWpd},
        RuleCase{"PerfectOfficeGraphicByItsZeroClassId", {u"Root Entry", u"PerfectOffice_MAIN", u"PerfectOffice_OBJECTS", u"x"},
                 true, kRawTypeWpg, kRawTypeWpg},
        RuleCase{"PerfectOfficeShowBySummary",
                 {u"Root Entry", u"PerfectOffice_MAIN", u"PerfectOffice_OBJECTS", u"\x05SummaryInformation"}, true,
                 kRawTypeShw, kRawTypeShw},
        RuleCase{"Publisher", {u"Root Entry", u"Objects", u"Quill", u"Escher"}, true, kRawTypePub, kRawTypePub},
        RuleCase{"QuattroPro", {u"Root Entry", u"NativeContent_MAIN"}, true, kRawTypeQpw, kRawTypeQpw},
        RuleCase{"Project", {u"Root Entry", u"\x01" u"CompObj", u"   19", u"   29"}, true, kRawTypeMpp, kRawTypeMpp},
        RuleCase{"AccessProject", {u"Root Entry", u"PropData", u"Forms", u"Reports"}, true, kRawTypeAdp, kRawTypeAdp},
        RuleCase{"NoRule", {u"Root Entry", u"Contents", u"\x01" u"CompObj"}, true, 0, 0},
        RuleCase{"CaseCounts", {u"Root Entry", u"workbook"}, true, 0, 0},
        RuleCase{"WholeNameOnly", {u"Root Entry", u"WordDocument2"}, true, 0, 0},
        // Compared as 16-bit units: a character whose low byte is that of 'W' is another character.
        RuleCase{"SixteenBitUnits", {u"Root Entry", u"\u4157ordDocument"}, true, 0, 0},
        // Word and Excel names together: a later rule wins in 512-byte files, the first in 4096-byte ones.
        RuleCase{"LaterRuleOverridesInSmallFiles", {u"Root Entry", u"Workbook", u"WordDocument"}, true, kRawTypeXls, kRawTypeDoc},
        RuleCase{"AccessOverPowerPoint", {u"Root Entry", u"PropData", u"Forms", u"Reports"}, true, kRawTypeAdp, kRawTypeAdp}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Compound headers that would loop, wrap or reach far outside the file.
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE;

// A 512-byte-sector header; its DIFAT lists fatSectors entries (1, 2, …), the rest free.
std::string CompoundHeader(uint16_t shift, uint32_t fatSectors, uint32_t headerFatEntries, uint32_t firstDirectory,
                           uint32_t firstDifat) {
    std::string h(512, '\0');
    h.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    PutLe16(h, 28, 0xFFFE);
    PutLe16(h, 30, shift);
    PutLe32(h, 44, fatSectors);
    PutLe32(h, 48, firstDirectory);
    PutLe32(h, 68, firstDifat);
    for (uint32_t i = 0; i < 109; ++i) PutLe32(h, 76 + i * 4, i < headerFatEntries ? i + 1 : kFree);
    return h;
}

// A sector of FAT entries, the first used ones not free.
std::string FatSector(uint32_t used) {
    std::string s;
    for (uint32_t i = 0; i < 128; ++i) s += Le32(i < used ? 0xFFFFFFFD : kFree);
    return s;
}

struct HostileCase {
    const char* name;
    int analyser;
    std::string (*bytes)();
    uint64_t size;
    uint32_t type;
    uint64_t maxReads;
};

class HostileHeaders : public ::testing::TestWithParam<HostileCase> {};

// A header with 109 FAT sectors in its DIFAT and more in one DIFAT sector at file sector 0; the last FAT sector
// (file sector 1) has 127 entries in use, and the directory lies far past the device.
std::string CompoundWithDifat(uint32_t extraFatSectors) {
    std::string difat;
    for (uint32_t i = 0; i < 127; ++i) difat += Le32(i + 1 < extraFatSectors ? 1000 + i : i + 1 == extraFatSectors ? 1 : kFree);
    difat += Le32(kEnd);
    return CompoundHeader(9, 109 + extraFatSectors, 109, 100000, 0) + difat + FatSector(127);
}

// A header block with its checksum; damaged, the checksum is one off.
std::string TarHeader(const std::string& size, bool damaged = false) {
    std::string h(512, '\0');
    h.replace(0, 8, "file.bin");
    h.replace(124, size.size(), size);
    h.replace(257, 7, "ustar  ");
    h.replace(148, 8, 8, ' ');
    unsigned sum = damaged ? 1 : 0;
    for (const char c : h) sum += static_cast<uint8_t>(c);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    h.replace(148, 7, field, 7);
    return h;
}
const std::string kTarZeroBlock(512, '\0');

std::string LzhEntry(uint8_t headerSize, uint32_t packed) {
    std::string e(2 + headerSize, '\0');
    e[0] = static_cast<char>(headerSize);
    e.replace(2, 5, "-lh0-");
    PutLe32(e, 7, packed);
    return e;
}

std::string RarBlock(uint8_t type, uint16_t flags, const std::string& fields) {
    return Le16(0) + std::string(1, static_cast<char>(type)) + Le16(flags) + Le16(static_cast<uint16_t>(7 + fields.size())) + fields;
}
std::string RarStart() { return std::string("Rar!\x1A\x07\x00", 7) + RarBlock(0x73, 0, std::string(6, '\0')); }
// A file block: packed and unpacked sizes (low, high), host system.
std::string RarFile(uint32_t packed, uint32_t unpacked, uint8_t host, uint32_t packedHigh = 0, uint32_t unpackedHigh = 0) {
    const bool large = packedHigh != 0 || unpackedHigh != 0;
    std::string fields = Le32(packed) + Le32(unpacked) + std::string(1, static_cast<char>(host)) + Le32(0) + Le32(0) +
                         "\x14\x30" + Le16(1) + Le32(0x20);
    if (large) fields += Le32(packedHigh) + Le32(unpackedHigh);
    return RarBlock(0x74, static_cast<uint16_t>(0x8000 | (large ? 0x100 : 0)), fields + "f");
}
const std::string kRarEnd("\xC4\x3D\x7B\x00\x40\x07\x00", 7);

}  // namespace

TEST_P(HostileHeaders, EndWithinTheReadBudget) {
    const HostileCase& c = GetParam();
    const Measured m = Measure(c.analyser, c.bytes());
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, c.size);
    EXPECT_EQ(m.typeCode, c.type);
    EXPECT_LE(m.readCalls, c.maxReads);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HostileHeaders,
    ::testing::Values(
        HostileCase{"CompoundSectorShift40", kRawTypeOle,
                    [] { return CompoundHeader(40, 1, 1, 0, kEnd) + FatSector(3) + std::string(4096, 'd'); }, 0, kRawTypeOle, 2},
        HostileCase{"CompoundSectorShift7", kRawTypeOle,
                    [] { return CompoundHeader(7, 1, 1, 0, kEnd) + FatSector(3) + std::string(4096, 'd'); }, 0, kRawTypeOle, 2},
        HostileCase{"CompoundLargeSectorsWithoutFat", kRawTypeOle,
                    [] { return CompoundHeader(12, 0, 0, 0, kEnd) + std::string(16384, 'd'); }, 0, kRawTypeOle, 2},
        HostileCase{"CompoundLargeSectorsWith110Fats", kRawTypeOle,
                    [] { return CompoundHeader(12, 110, 109, 0, kEnd) + std::string(16384, 'd'); }, 0, kRawTypeOle, 2},
        HostileCase{"CompoundNoFatSectorListed", kRawTypeOle,
                    [] { return CompoundHeader(9, 0, 0, 1, kEnd) + FatSector(3) + std::string(1024, 'd'); }, 0, kRawTypeOle, 2},
        HostileCase{"CompoundFirstDifatFree", kRawTypeOle,
                    [] { return CompoundHeader(9, 1, 1, 1, kFree) + FatSector(3) + std::string(1024, 'd'); }, 0, kRawTypeOle, 2},
        // A DIFAT sector linking back to itself ends the chain.
        HostileCase{"CompoundDifatChainBackwards", kRawTypeOle,
                    [] {
                        std::string difat;
                        for (int i = 0; i < 127; ++i) difat += Le32(kFree);
                        return CompoundHeader(9, 2, 1, 5, 0) + difat + Le32(0) + FatSector(3) + std::string(4096, 'd');
                    },
                    2048, kRawTypeMof, 6},
        HostileCase{"CompoundDirectoryPastTheEnd8MiB", kRawTypeOle, [] { return CompoundWithDifat(19); }, 8u << 20, kRawTypeMof, 6},
        HostileCase{"CompoundDirectoryPastTheEnd12MiB", kRawTypeOle, [] { return CompoundWithDifat(83); }, 0, kRawTypeOle, 6},
        HostileCase{"TarSizeOfMinus512", kRawTypeTar, [] { return TarHeader("37777777000") + std::string(8192, 'x'); }, 0,
                    kRawTypeTar, 2},
        HostileCase{"TarSizeInTwelfthCharacter", kRawTypeTar, [] { return TarHeader("000000000001") + std::string(1024, '\0'); },
                    0, kRawTypeTar, 2},
        HostileCase{"TarForeignBlockEndsTheWalk", kRawTypeTar,
                    [] { return TarHeader("00000000012") + std::string(512, 'd') + "x" + std::string(1023, 'y'); }, 1024, kRawTypeTar, 2},
        HostileCase{"TarDamagedHeaderEndsTheWalk", kRawTypeTar,
                    [] {
                        return TarHeader("00000000012") + std::string(512, 'd') + TarHeader("00000000012", true) +
                               std::string(512, 'd') + kTarZeroBlock + kTarZeroBlock + After(600);
                    },
                    1024, kRawTypeTar, 2},
        // Entries of size 0 (folders, links, empty files) go on to the next header, and both end blocks count.
        HostileCase{"TarEmptyEntryAndBothEndBlocks", kRawTypeTar,
                    [] {
                        return TarHeader("00000000000") + TarHeader("00000000012") + std::string(512, 'd') + kTarZeroBlock +
                               kTarZeroBlock + kTarZeroBlock + After(600);
                    },
                    2560, kRawTypeTar, 2},
        HostileCase{"TarOneEndBlockThenForeignBytes", kRawTypeTar,
                    [] { return TarHeader("00000000012") + std::string(512, 'd') + kTarZeroBlock + After(600); }, 1536, kRawTypeTar, 2},
        HostileCase{"TarOneEndBlockAtTheDeviceEnd", kRawTypeTar,
                    [] { return TarHeader("00000000012") + std::string(512, 'd') + kTarZeroBlock; }, 1536, kRawTypeTar, 2},
        HostileCase{"TarFirstHeaderDamaged", kRawTypeTar,
                    [] { return TarHeader("00000000012", true) + std::string(512, 'd') + kTarZeroBlock + kTarZeroBlock; }, 0,
                    kRawTypeTar, 2},
        // Cut by the end of what can be read (the scan's ring, the device): no length, the tree measures again.
        HostileCase{"TarCutByTheEnd", kRawTypeTar, [] { return TarHeader("00000010000") + std::string(1000, 'd'); }, 0,
                    kRawTypeTar, 2},
        HostileCase{"LzhPackedSizeThatWraps", kRawTypeLzh,
                    [] { return LzhEntry(30, 0xFFFFFFFFu - 31) + std::string(2048, 'z'); }, 0, kRawTypeLzh, 2},
        HostileCase{"LzhHeaderSize200", kRawTypeLzh,
                    [] { return LzhEntry(200, 10) + std::string(10, 'z') + std::string(1, '\0') + After(600); }, 213, kRawTypeLzh, 2},
        HostileCase{"LzhCutByTheEnd", kRawTypeLzh, [] { return LzhEntry(30, 100000) + std::string(600, 'z'); }, 0, kRawTypeLzh, 2},
        // A length of 2^64 would leave the walk where it is: the block cannot be measured and ends the archive.
        HostileCase{"RarPackedSizeThatWraps", kRawTypeRar,
                    [] { return RarStart() + RarFile(0xFFFFFFD7u, 0xFFFFFFFFu, 3, 0xFFFFFFFFu, 0xFFFFFFFFu) + std::string(2048, 'r'); }, 20,
                    kRawTypeRar, 2},
        HostileCase{"RarCutByTheEnd", kRawTypeRar, [] { return RarStart() + RarFile(5000, 5000, 3) + std::string(100, 'r'); }, 0,
                    kRawTypeRar, 2},
        HostileCase{"RarPackedAboveUnpackedEndsTheWalk", kRawTypeRar,
                    [] { return RarStart() + RarFile(3, 3, 3) + "abc" + RarFile(5, 4, 3) + "abcde" + kRarEnd + After(600); },
                    20 + 33 + 3, kRawTypeRar, 2},
        HostileCase{"RarHostAbove4EndsTheWalk", kRawTypeRar,
                    [] { return RarStart() + RarFile(3, 3, 3) + "abc" + RarFile(3, 3, 5) + "abc" + kRarEnd + After(600); },
                    20 + 33 + 3, kRawTypeRar, 2},
        HostileCase{"RarEndBlockCounted", kRawTypeRar,
                    [] { return RarStart() + RarFile(3, 3, 3) + "abc" + kRarEnd + After(600); }, 20 + 33 + 3 + 7, kRawTypeRar, 2},
        HostileCase{"GzipTrailerCrcWrong", kRawTypeGz,
                    [] {
                        std::string g = std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + std::string("\x4B\x4C\x4A\x06\x00", 5) +
                                        Le32(0x352441C2) + Le32(3);
                        std::string bad = g;
                        bad[15] ^= 1;
                        return bad + After(600);
                    },
                    0, kRawTypeGz, 2},
        HostileCase{"GzipAbc", kRawTypeGz,
                    [] {
                        return std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + std::string("\x4B\x4C\x4A\x06\x00", 5) +
                               Le32(0x352441C2) + Le32(3) + After(600);
                    },
                    23, kRawTypeGz, 2},
        HostileCase{"GzipCutByTheEnd", kRawTypeGz,
                    [] {
                        return std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + std::string(1, '\0') + Le16(1000) +
                               Le16(static_cast<uint16_t>(~1000)) + std::string(497, 'a');
                    },
                    0, kRawTypeGz, 2},
        HostileCase{"GzipNameRunsToTheEnd", kRawTypeGz,
                    [] { return std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10) + std::string(3062, 'n'); }, 0, kRawTypeGz, 2}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// gzip members of zeros, made fast: one MiB deflated at level 9 and closed by a full flush is a self-contained
// piece (byte-aligned, no reference to what came before), so repeating it gives a member of that many MiB.
namespace {

struct ZeroMember {
    std::string bytes;
    uint64_t pieceBytes = 0;  // compressed bytes of each MiB
};

ZeroMember GzipOfZeros(uint32_t mebibytes) {
    const std::vector<uint8_t> zeros(1u << 20, 0);
    std::string piece(compressBound(zeros.size()) + 64, '\0'), last(64, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(z.avail_in, 0u);
    piece.resize(piece.size() - z.avail_out);
    z.next_out = reinterpret_cast<Bytef*>(last.data());
    z.avail_out = static_cast<uInt>(last.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);  // the empty final block
    last.resize(last.size() - z.avail_out);
    deflateEnd(&z);

    const uLong pieceCrc = crc32(crc32(0, Z_NULL, 0), zeros.data(), static_cast<uInt>(zeros.size()));
    uLong crc = crc32(0, Z_NULL, 0);
    ZeroMember m;
    m.pieceBytes = piece.size();
    m.bytes.reserve(10 + mebibytes * piece.size() + last.size() + 8);
    m.bytes = std::string("\x1F\x8B\x08\x00\0\0\0\0\x02\x03", 10);
    for (uint32_t i = 0; i < mebibytes; ++i) {
        m.bytes += piece;
        crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(zeros.size()));
    }
    m.bytes += last + Le32(static_cast<uint32_t>(crc)) + Le32(static_cast<uint32_t>(uint64_t{mebibytes} << 20));
    return m;
}

}  // namespace

// A member that inflates to far more than its input could ever justify stops at the inflate budget (1000 MiB of
// output) with no length, after reading little more than the input that budget takes; a large member under the
// budget still measures exact.
TEST(GzipMembers, InflateWorkIsBounded) {
    struct Case {
        uint32_t mebibytes;
        bool measured;
    };
    for (const Case c : {Case{64, true}, Case{1000, true}, Case{1001, false}, Case{3000, false}}) {
        const ZeroMember member = GzipOfZeros(c.mebibytes);
        ASSERT_LT(member.pieceBytes, 2048u) << "zlib no longer packs a MiB of zeros tightly";
        const Measured m = Measure(kRawTypeGz, member.bytes + After(600));
        EXPECT_TRUE(m.identified) << c.mebibytes;
        EXPECT_EQ(m.size, c.measured ? member.bytes.size() : 0u) << c.mebibytes;
        // The input of 1000 MiB of output, and at most one window more.
        EXPECT_LE(m.sectorsRead * 512, 10 + 1001 * member.pieceBytes + 2 * kRawWindowBytes) << c.mebibytes;
    }
}

// An archive's entries whose data descriptors carry no signature are inflated, and share one inflate budget (1000
// MiB of output): one member of 600 MiB measures exact, two leave the archive without a length.
TEST(ZipDescriptors, InflateWorkIsBoundedOverTheArchive) {
    const ZeroMember member = GzipOfZeros(600);
    const std::string data = member.bytes.substr(10, member.bytes.size() - 18);
    const std::string entry = DescribedHeader(8, "z.bin") + data + member.bytes.substr(member.bytes.size() - 8, 4) +
                              Le32(static_cast<uint32_t>(data.size())) + Le32(600u << 20);
    const Measured one = Measure(kRawTypeZip, entry + EndRecord() + After(600));
    EXPECT_EQ(one.size, entry.size() + 22);
    const Measured two = Measure(kRawTypeZip, entry + entry + EndRecord() + After(600));
    EXPECT_TRUE(two.identified);
    EXPECT_EQ(two.size, 0u);
}

// What can be read ends on the scan's ring right after a tar's first end block or inside a described entry: no
// length there, so the tree measures the file on the device.
TEST(RingEnds, ArchivesCutByTheRingWaitForTheTree) {
    struct Case {
        const char* what;
        int analyser;
        std::string bytes;
        size_t ringBytes;  // what the ring holds of them
    };
    const std::string tar = TarHeader("00000000012") + std::string(512, 'd') + kTarZeroBlock;
    const std::string random = After(3000), deflated = Deflated(random);
    const std::string zip = DescribedHeader(8, "a.bin") + deflated + Descriptor(true, random, deflated.size(), false) + EndRecord();
    ASSERT_GT(zip.size(), 2048u);
    for (const Case& c : {Case{"tar", kRawTypeTar, tar, tar.size()}, Case{"zip", kRawTypeZip, zip, 1024}}) {
        auto analyser = Analyser(c.analyser);
        ASSERT_NE(analyser, nullptr);
        EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, velta::test::ReadEnd::Device).size, c.bytes.size()) << c.what;
        EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes.substr(0, c.ringBytes), velta::test::ReadEnd::Ring).size, 0u)
            << c.what;
    }
}

// Headers that state the length: cabinets, early Word, WordPerfect.
namespace {

struct StatedCase {
    const char* name;
    int analyser;
    std::string (*sector)();
    bool identified;
    uint64_t size;
    uint32_t type;  // the hit's type after Identify, also when it refused
};

class StatedLengths : public ::testing::TestWithParam<StatedCase> {};

std::string Cabinet(uint32_t reserved, uint16_t version, uint32_t size) {
    std::string s(512, '\0');
    s.replace(0, 4, "MSCF");
    PutLe32(s, 4, reserved);
    PutLe32(s, 8, size);
    PutLe16(s, 24, version);
    return s;
}

std::string EarlyWord(const char* signature, uint32_t textEnd, uint16_t trailer) {
    std::string s(512, 'w');
    s.replace(0, 4, signature, 4);
    PutLe32(s, 292, textEnd);
    PutLe16(s, 296, trailer);
    return s;
}

std::string WordPerfect(const char* product, const char* version, uint32_t size) {
    std::string s(512, '\0');
    s.replace(0, 4, "\xFFWPC");
    s.replace(8, 4, product, 4);
    s.replace(14, 4, version, 4);
    PutLe32(s, 20, size);
    return s;
}

}  // namespace

TEST_P(StatedLengths, FromTheHeader) {
    const StatedCase& c = GetParam();
    auto analyser = Analyser(c.analyser);
    ASSERT_NE(analyser, nullptr);
    const std::string sector = c.sector();
    CRawFileInfo hit;
    EXPECT_EQ(analyser->Identify(SectorBytes(reinterpret_cast<const uint8_t*>(sector.data()), 512), hit), c.identified);
    EXPECT_EQ(hit.size, c.size);
    EXPECT_EQ(hit.typeCode, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, StatedLengths,
    ::testing::Values(
        StatedCase{"Cabinet", kRawTypeCab, [] { return Cabinet(0, 0x0103, 13056); }, true, 13056, kRawTypeCab},
        StatedCase{"CabinetReservedNotZero", kRawTypeCab, [] { return Cabinet(1, 0x0103, 13056); }, false, 0, kRawTypeCab},
        StatedCase{"CabinetOtherVersion", kRawTypeCab, [] { return Cabinet(0, 0x0102, 13056); }, false, 0, kRawTypeCab},
        StatedCase{"CabinetSizeZero", kRawTypeCab, [] { return Cabinet(0, 0x0103, 0); }, false, 0, kRawTypeCab},
        StatedCase{"CabinetLargerThanAnyCarvedFile", kRawTypeCab, [] { return Cabinet(0, 0x0103, 0xF0000000u); }, false, 0, kRawTypeCab},
        StatedCase{"NoCabinet", kRawTypeCab, [] { return std::string("MSCX") + std::string(508, '\0'); }, false, 0, 0},
        StatedCase{"Word1RoundedUp", kRawTypeDoc, [] { return EarlyWord("\xDB\xA5\x2D\x00", 3000, 100); }, true, 3584, kRawTypeDoc},
        StatedCase{"Word2Exact", kRawTypeDoc, [] { return EarlyWord("\x94\xA6\x2E\x00", 4096, 0); }, true, 4096, kRawTypeDoc},
        StatedCase{"WordOtherSignature", kRawTypeDoc, [] { return EarlyWord("\x94\xA6\x2F\x00", 4096, 0); }, false, 0, 0},
        StatedCase{"WordPerfectDocument", kRawTypeWpd, [] { return WordPerfect("\x01\x0A\x02\x01", "\x00\x02\x05\x00", 7777); },
                   true, 7777, kRawTypeWpd},
        StatedCase{"WordPerfectGraphic", kRawTypeWpd, [] { return WordPerfect("\x01\x16\x02\x00", "\x00\x00\x03\x00", 900); },
                   true, 900, kRawTypeWpg},
        StatedCase{"WordPerfectPresentation", kRawTypeWpd,
                   [] { return WordPerfect("\x0F\x0F\x01\x00", "\x00\x00\x03\x00", 1234); }, true, 1234, kRawTypeShw},
        StatedCase{"WordPerfectOtherKind", kRawTypeWpd, [] { return WordPerfect("\x01\x0A\x02\x01", "\x00\x00\x03\x00", 1234); },
                   false, 0, 0}),
    [](const ::testing::TestParamInfo<StatedCase>& info) { return std::string(info.param.name); });

// The registry serves every document and archive type with the analysers its rule names, in registry order.
TEST(ContainerRegistry, TypesMapToTheirAnalysers) {
    struct Row {
        uint32_t code;
        std::vector<int> classes;
    };
    const Row rows[] = {
        {kRawTypeZip, {kRawTypeZip}}, {kRawTypeXls, {kRawTypeOle}}, {kRawTypeMof, {kRawTypeOle}},
        {kRawTypeDoc, {kRawTypeOle, kRawTypeDoc}}, {kRawTypeWpg, {kRawTypeOle, kRawTypeWpd}},
        {kRawTypeShw, {kRawTypeOle, kRawTypeWpd}}, {kRawTypeRar, {kRawTypeRar}}, {kRawTypeCab, {kRawTypeCab}},
        {kRawTypeGz, {kRawTypeGz}}, {kRawTypeTar, {kRawTypeTar}}, {kRawTypeLzh, {kRawTypeLzh}},
    };
    for (const Row& row : rows) {
        RawAnalyserList list;
        CreateRawAnalysersForType(row.code, list);
        std::vector<int> classes;
        for (const auto& a : list) classes.push_back(a->typeCode);
        EXPECT_EQ(classes, row.classes) << row.code;
    }
}

// Every sample laid on an image between random gaps, carved by the probe: each file back exact under its type's
// extension (a tar up to its first zero block), and no hit where no file starts but the member headers inside a tar.
TEST(ContainerCarve, EverySampleBackExactFromAnImage) {
    const std::string samples = ContainerSamplesDir();
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("containers-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2"), 0);
    using Original = velta::test::LaidSample;
    const std::vector<Original> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), 2 * 30u);
    std::string out;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                       "/out --types 84,25,83,60,13,55,24,82,59,47,35,12,66,73,41 2>/dev/null", &out), 0);
    using Carved = velta::test::CarvedFile;
    std::map<uint64_t, Carved> byOffset;
    for (const Carved& c : velta::test::ParseCarvedFiles(out)) byOffset[c.startSector * 512] = c;
    const std::map<std::string, std::string> extension = {
        {"zip", "ZIP"}, {"docx", "DOCX"}, {"xlsx", "XLSX"}, {"pptx", "PPTX"}, {"cdr", "CDR"}, {"doc", "DOC"},
        {"xls", "XLS"}, {"ppt", "PPT"},   {"mof", "MOF"},   {"gz", "GZ"},     {"cab", "CAB"}, {"rar", "RAR"},
        {"lzh", "LZH"}, {"tar", "TAR"}, {"jar", "ZIP"}};
    size_t matched = 0;
    for (const Original& o : originals) {
        const auto it = byOffset.find(o.offset);
        if (it == byOffset.end()) {
            ADD_FAILURE() << o.name << " at " << o.offset << " was not carved";
            continue;
        }
        ++matched;
        const Carved& c = it->second;
        const std::string ext = o.name.substr(o.name.rfind('.') + 1);
        EXPECT_EQ(c.path.substr(c.path.rfind('.') + 1), extension.at(ext)) << o.name;
        const std::string original = ReadFileBytes(samples + "/" + o.name);
        const std::string carved = ReadFileBytes(c.path);
        if (ext == "tar") {
            ASSERT_LE(carved.size(), original.size()) << o.name;
            EXPECT_EQ(carved, original.substr(0, carved.size())) << o.name;
            EXPECT_EQ(original.find_first_not_of('\0', carved.size()), std::string::npos) << o.name;
        } else {
            EXPECT_EQ(velta::test::Sha256Bytes(carved), velta::test::Sha256Bytes(original)) << o.name << " at " << o.offset;
        }
    }
    EXPECT_EQ(matched, originals.size());
    for (const auto& [hitOffset, c] : byOffset) {
        const uint64_t offset = hitOffset;  // a structured binding cannot be captured before C++20 compilers catch up
        const bool atOriginal = std::any_of(originals.begin(), originals.end(), [&](const Original& o) { return o.offset == offset; });
        if (atOriginal) continue;
        const bool insideTar = std::any_of(originals.begin(), originals.end(), [&](const Original& o) {
            return o.name.ends_with(".tar") && offset > o.offset && offset < o.offset + o.size;
        });
        EXPECT_TRUE(insideTar) << "a hit where no file starts: " << c.path << " at " << offset;
    }
}
