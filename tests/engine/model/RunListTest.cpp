// Run lists: merge rules, the cursor, mapping-pair vectors, random round trips and a fragmented NTFS file.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MemoryStream.h"
#include "engine/model/CompactRunList.h"
#include "engine/model/IDataRunList.h"
#include "platform/ByteReader.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::Hex;

namespace {

// Tests lists of runs, each a start and a count, and their packed form as NTFS mapping pairs.
// Lists of different kinds are filled and compared run by run, then encoded, decoded and passed
// through a stream in compact form. Fixed byte vectors pin the encoding, random lists test the
// round trip, and broken blobs must be refused without reading past their end. The last test
// decodes a real file's record and compares it with what ntfsinfo prints.
std::vector<DataRun> RunsOf(const IDataRunList& list) { return {list.Runs().begin(), list.Runs().end()}; }

std::string Encode(const std::vector<DataRun>& runs) {
    CNoneResidentNTFSDataRunList list;
    for (const DataRun& r : runs) list.AppendRun(r);
    const std::vector<uint8_t> bytes = EncodeMappingPairs(&list);
    return Hex(std::string(bytes.begin(), bytes.end()));
}

// Runs are returned even when parsing fails, so a caller that cares must pass ok; an empty result
// alone does not tell an error from an empty list.
std::vector<DataRun> Decode(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
    CNoneResidentNTFSDataRunList list;
    const bool parsed = ParseMappingPairs(&list, bytes.data(), bytes.size());
    if (ok != nullptr) *ok = parsed;
    return RunsOf(list);
}

}  // namespace

TEST(RunLists, MergeRulesByKind) {
    CFATDataRunList fat;
    fat.AddRun({10, 5});
    fat.AddRun({15, 3});
    fat.AddRun({30, 1});
    // The second run starts where the first ends (10 + 5 = 15), so the FAT list joins them into 8
    // units. The raw and NTFS lists keep the same two runs apart.
    EXPECT_EQ(RunsOf(fat), (std::vector<DataRun>{{10, 8}, {30, 1}}));
    CRAWDataRunList raw;
    raw.AppendRun(10, 5);
    raw.AppendRun(15, 3);
    EXPECT_EQ(raw.GetRunCount(), 2u);
    CNoneResidentNTFSDataRunList ntfs;
    ntfs.AppendRun({10, 5});
    ntfs.AppendRun({15, 3});
    EXPECT_EQ(ntfs.GetRunCount(), 2u);
    CExt2DataRunList holeThenBlock;
    holeThenBlock.AppendRun({0, 2});
    holeThenBlock.AddRun({2, 1});
    // Start 0 is a hole here. The numbers adjoin (0 + 2 = 2), but a hole occupies no blocks, so a
    // real block must not be merged into it.
    EXPECT_EQ(RunsOf(holeThenBlock), (std::vector<DataRun>{{0, 2}, {2, 1}}));
    CExt2DataRunList holes;
    holes.AppendRun({0, 2});
    holes.AddRun({0, 3});
    holes.AddRun({7, 1});
    holes.AddRun({8, 2});
    // Two holes in a row join although both start at 0 (2 + 3 = 5), and 7 + 1 = 8 joins the real
    // blocks.
    EXPECT_EQ(RunsOf(holes), (std::vector<DataRun>{{0, 5}, {7, 3}}));
}

TEST(RunLists, CursorWalksAndStopsAtTheEnd) {
    CRAWDataRunList list;
    EXPECT_TRUE(list.IsEnd());
    EXPECT_EQ(list.GetFirstRun(), nullptr);
    EXPECT_EQ(list.GetNextRun(), nullptr);
    list.AppendRun(1, 1);
    list.AppendRun(5, 2);
    ASSERT_NE(list.GetFirstRun(), nullptr);
    EXPECT_FALSE(list.IsEnd());
    EXPECT_EQ(list.GetNextRun()->start, 5);
    // Stepping past the last run returns null and sets the end state, and further calls stay
    // there.
    EXPECT_EQ(list.GetNextRun(), nullptr);
    EXPECT_TRUE(list.IsEnd());
    EXPECT_EQ(list.GetNextRun(), nullptr);
    list.DeleteAllRuns();
    EXPECT_EQ(list.GetFirstRun(), nullptr);
}

struct PairVector {
    std::vector<DataRun> runs;
    const char* hex;
};

class MappingPairVectors : public ::testing::TestWithParam<PairVector> {};

TEST_P(MappingPairVectors, EncodeAndDecode) {
    const PairVector& v = GetParam();
    // Each vector is checked in both directions, so an encoder and a decoder that share the same
    // mistake cannot pass.
    EXPECT_EQ(Encode(v.runs), v.hex);
    std::vector<uint8_t> bytes;
    std::istringstream in(v.hex);
    for (std::string b; in >> b;) bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    EXPECT_EQ(Decode(bytes), v.runs);
}

// The low digit of a pair's first byte is the size of the count, the high digit that of the start,
// stored as a signed difference. In the second vector 01 10 is a hole without a start field, and
// f6 is -10 from 100 to 90, so the hole does not move the base. A count of 0x80 needs two bytes,
// since 80 alone would read as negative. Start 0 is written out as 00, which keeps it distinct
// from a hole.
INSTANTIATE_TEST_SUITE_P(RunLists, MappingPairVectors,
                         ::testing::Values(PairVector{{{0x1000, 0x20}}, "21 20 00 10 00"},
                                           PairVector{{{100, 8}, {-1, 16}, {90, 4}}, "11 08 64 01 10 11 04 f6 00"},
                                           PairVector{{{5, 0x80}}, "12 80 00 05 00"},
                                           PairVector{{{0x7FFFFFFFFFFFFFFF, 1}}, "81 01 ff ff ff ff ff ff ff 7f 00"},
                                           PairVector{{{0, 3}}, "11 03 00 00"}),
                         [](const auto& info) { return velta::test::CaseName(info.param.hex); });

TEST(RunLists, CompactLengthAndSignExtension) {
    CNoneResidentNTFSDataRunList list;
    list.AppendRun({0x1000, 0x20});
    std::unique_ptr<CompactRunList> compact(MakeCompactRunList(&list));
    ASSERT_TRUE(compact);
    // The length includes the terminator: 21 20 00 10 00 is five bytes.
    EXPECT_EQ(GetCompactRunListLength(compact.get()), 5u);
    CRAWDataRunList empty;
    EXPECT_EQ(MakeCompactRunList(&empty), nullptr);
    // A first run at 0x900000 then 3-byte negative deltas.
    EXPECT_EQ(Decode({0x41, 1, 0, 0, 0x90, 0, 0x31, 1, 0x80, 0x00, 0x80, 0}), (std::vector<DataRun>{{0x900000, 1}, {0x900000 - 8388480, 1}}));
    // The top bit of the last byte carries the sign, so 0x800000 in three bytes reads as -8388608.
    // This is also why 0x900000 above takes four bytes.
    EXPECT_EQ(Decode({0x31, 1, 0x00, 0x00, 0x80, 0}), (std::vector<DataRun>{{-8388608, 1}}));
}

TEST(RunLists, ResidentListSurvivesTheCompactForm) {
    CResidentNTFSDataRunList list;
    list.SetResidentRun(123456, 0x1A8);
    std::unique_ptr<CompactRunList> compact(MakeCompactRunList(&list));
    ASSERT_TRUE(compact);
    // The offset travels beside the pairs, not in them, and it is what lets the list come back as
    // resident.
    EXPECT_EQ(compact->residentOffset, 0x1A8);
    std::unique_ptr<IDataRunList> back(CompactRunListToList(compact.get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsResident());
    EXPECT_EQ(back->GetResidentOffset(), 0x1A8u);
    EXPECT_EQ(RunsOf(*back), (std::vector<DataRun>{{123456, 1}}));
    // Every other list comes back non-resident.
    CFATDataRunList fat;
    fat.AddRun({0, 4});
    compact.reset(MakeCompactRunList(&fat));
    back.reset(CompactRunListToList(compact.get()));
    // The compact form does not record the kind, so a FAT list returns as an NTFS one with equal
    // runs.
    EXPECT_EQ(back->GetListKind(), kRunListNonResidentNTFS);
    EXPECT_EQ(RunsOf(*back), (std::vector<DataRun>{{0, 4}}));
}

TEST(RunLists, RandomListsRoundTrip) {
    std::mt19937_64 rng(99);
    for (int round = 0; round < 500; ++round) {
        CNoneResidentNTFSDataRunList list;
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) {
            const int shape = static_cast<int>(rng() % 4);
            // A quarter are holes, a quarter huge and the rest small. The shift keeps huge starts
            // non-negative, so the difference between any two still fits a signed 64-bit value.
            const int64_t start = shape == 0 ? -1 : shape == 1 ? static_cast<int64_t>(rng() >> 1) : static_cast<int64_t>(rng() % 100000);
            const int64_t count = static_cast<int64_t>(shape == 1 ? rng() >> 2 : 1 + rng() % 5000);
            list.AppendRun({start, count});
        }
        std::unique_ptr<CompactRunList> compact(MakeCompactRunList(&list));
        velta::test::MemoryStream stream;
        WriteCompactRunList(&stream, *compact);
        std::unique_ptr<CompactRunList> read(ReadCompactRunList(&stream));
        ASSERT_TRUE(read);
        std::unique_ptr<IDataRunList> back(CompactRunListToList(read.get()));
        ASSERT_TRUE(back);
        ASSERT_EQ(RunsOf(*back), RunsOf(list)) << "round " << round;
    }
}

TEST(RunLists, MalformedPairsAreRejectedWithinTheBlob) {
    bool ok = true;
    // A field of 9 bytes, a pair running past the end, a blob without its terminator.
    EXPECT_TRUE(Decode({0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, &ok).empty());
    EXPECT_FALSE(ok);
    // The first pair is valid, but 0x44 announces eight more bytes and only one is left. The whole
    // list is refused, including the run already read.
    EXPECT_TRUE(Decode({0x11, 5, 10, 0x44, 1}, &ok).empty());
    EXPECT_FALSE(ok);
    CompactRunList unterminated{0, {0x11, 5, 10}};
    // A length of 0 marks a blob whose walk finds no terminator, as a valid one has at least that
    // byte.
    EXPECT_EQ(GetCompactRunListLength(&unterminated), 0u);
    EXPECT_EQ(CompactRunListToList(&unterminated), nullptr);
    velta::test::MemoryStream stream;
    WriteCompactRunList(&stream, CompactRunList{0, {0x11, 5, 10, 0}});
    stream.data[0] = 3;  // byte count 3: the walk ends past it
    EXPECT_EQ(ReadCompactRunList(&stream), nullptr);
    // A byte count larger than what the stream holds is refused before anything is allocated.
    velta::test::MemoryStream huge(std::string("\xff\xff\xff\x7f\x11", 5));
    EXPECT_EQ(ReadCompactRunList(&huge), nullptr);
}

TEST(RunLists, FragmentedNtfsFileMatchesNtfsinfo) {
    for (const char* tool : {"mkntfs", "ntfscp", "ntfsinfo"}) {
        ASSERT_TRUE(velta::test::ToolsInstalled({tool}));
    }
    const std::string dir = velta::test::ScratchDir("ntfs");
    ASSERT_EQ(velta::test::RunShell("sh " + velta::test::SourcePath("tests/fixtures/make-ntfs-fragmented.sh") + " " + dir), 0);
    std::string info;
    ASSERT_EQ(velta::test::RunShell("ntfsinfo -v -F /frag.bin " + dir + "/ntfs-fragmented.img", &info), 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Dumping Inode (\\d+)")));
    // The match points into info, so that string must stay unchanged until the number is taken
    // out.
    const uint64_t inode = std::stoull(m[1]);
    std::vector<DataRun> expected;
    // The rows hold three hex columns; only the second and third, the start and the count, are
    // captured.
    const std::regex row("^\\s+0x[0-9a-f]+\\s+0x([0-9a-f]+)\\s+0x([0-9a-f]+)\\s*$");
    std::istringstream lines(info.substr(info.find("Runlist:")));
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, m, row)) expected.push_back({static_cast<int64_t>(std::stoull(m[1], nullptr, 16)), static_cast<int64_t>(std::stoull(m[2], nullptr, 16))});
    }
    // With a single run no difference between starts would be tested, so the file must really be
    // fragmented.
    ASSERT_GE(expected.size(), 2u) << info;

    // The file's MFT record: $MFT is contiguous on a fresh volume, so record N lies N KiB after its start.
    const std::string image = velta::test::ReadFileBytes(dir + "/ntfs-fragmented.img");
    velta::ByteReader boot(image.data(), 512);
    const uint64_t clusterBytes = uint64_t{boot.le16(0x0B)} * boot.u8(0x0D);
    const uint64_t recordAt = boot.le64(0x30) * clusterBytes + inode * 1024;
    ASSERT_LE(recordAt + 1024, image.size());
    std::string record = image.substr(recordAt, 1024);
    ASSERT_EQ(record.substr(0, 4), "FILE");
    velta::ByteReader r(record.data(), record.size());
    const uint16_t usaOffset = r.le16(4), usaCount = r.le16(6);
    // On disk the last two bytes of each 512-byte sector are replaced by a check value, and the
    // originals wait in the update sequence array. Entry 0 is the check value itself, so i starts
    // at 1 and restores bytes 510 and 511 from entry 1. Without this, pairs that cross a sector
    // end would decode wrongly.
    for (uint16_t i = 1; i < usaCount; ++i) {
        record[i * 512 - 2] = record[usaOffset + 2 * i];
        record[i * 512 - 1] = record[usaOffset + 2 * i + 1];
    }
    velta::ByteReader fixed(record.data(), record.size());
    std::vector<DataRun> decoded;
    for (size_t at = fixed.le16(0x14); at + 16 <= record.size();) {
        const uint32_t type = fixed.le32(at), length = fixed.le32(at + 4);
        // The type 0xFFFFFFFF ends the attributes. A length of 0 would keep the loop at the same
        // place for ever.
        if (type == 0xFFFFFFFF || length == 0) break;
        // Looks for the data attribute (0x80) in non-resident form, as only that form holds
        // mapping pairs.
        if (type == 0x80 && fixed.u8(at + 8) == 1) {
            const size_t pairs = at + fixed.le16(at + 0x20);
            CNoneResidentNTFSDataRunList list;
            // The size passed is what remains of this attribute, so the parser cannot run into the
            // next one.
            ASSERT_TRUE(ParseMappingPairs(&list, reinterpret_cast<const uint8_t*>(record.data()) + pairs, at + length - pairs));
            decoded = RunsOf(list);
            break;
        }
        at += length;
    }
    EXPECT_EQ(decoded, expected);
}
