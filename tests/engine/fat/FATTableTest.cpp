// FAT copies: chains of real images against mshowfat, and the plausibility rules on crafted copies.
#include <gtest/gtest.h>

#include <memory>

#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATRunLists.h"
#include "engine/fat/FATTable.h"
#include "engine/fat/FatLayout.h"
#include "engine/model/IDataRunList.h"
#include "storage/device/CImageFileDevice.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using namespace velta::test;

namespace {

// mshowfat's form of a chain: "<a-b> <c>".
std::string ChainText(IFATTable& fat, uint32_t first, uint32_t endAtOrAbove) {
    // Each step either extends the open run or closes it and starts another. For 5 → 6 → 7 → 20 →
    // end, 6 and 7 only move prev; 20 closes "<5-7> "; the end value closes "<20> " and breaks.
    // The step cap stops a looping chain from hanging the test.
    std::string out;
    uint32_t runStart = first, prev = first;
    for (uint32_t c = fat.NextCluster(first), steps = 0; steps < 100000; c = fat.NextCluster(c), ++steps) {
        if (c == prev + 1) {
            prev = c;
            continue;
        }
        out += "<" + std::to_string(runStart) + (runStart != prev ? "-" + std::to_string(prev) : "") + "> ";
        // The test for the end comes after the append, so the last run is written too. A value
        // below 2 ends the walk as well, since cluster numbers start at 2.
        if (c < 2 || c >= endAtOrAbove) break;
        runStart = prev = c;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// The parameter is the image kind; it names both the fixture directory and the .img file in it.
class FatChains : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Checks two independent readings of each file against the same mshowfat text: the walk through
// NextCluster, and the runs built by BuildFATDataRunList.
TEST_P(FatChains, NextClusterWalksEqualMshowfat) {
    const std::string kind = GetParam();
    const std::string dir = FatFixtureDir(kind);
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(ToolsInstalled({"mshowfat"}));
    CImageFileDevice device((dir + "/" + kind + ".img").c_str());
    ASSERT_TRUE(device.Open());
    uint8_t boot[512];
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    const velta::Result<FatLayout> layout = ReadFatLayout(CFATDBR(boot), 0);
    ASSERT_TRUE(layout.ok());
    std::unique_ptr<CDoubleFATTable> fat(CreateDoubleFatTable(&device, layout.value(), true, true));
    ASSERT_TRUE(fat->HasFirst()) << "the first copy of a fresh volume is plausible";
    for (const char* file : {"fragmented d.bin", "a.bin", "c.bin", "Docs/keep.txt"}) {
        std::string shown;
        // The inner quotes keep the space in "fragmented d.bin" within one shell argument.
        ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mshowfat -i " + dir + "/" + kind + ".img '::/" + file + "'", &shown), 0);
        const size_t open = shown.find('<');
        ASSERT_NE(open, std::string::npos) << shown;
        std::string expected = shown.substr(open);
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' ')) expected.pop_back();
        // stoul stops at the first character that is not a digit, so "<5-8>" gives 5. The chain's
        // start thus comes from mshowfat and no directory has to be read here.
        const uint32_t first = static_cast<uint32_t>(std::stoul(expected.substr(1)));
        // One end bound serves all three kinds, because NextCluster widens the short end markers:
        // a FAT12 0xFF8 comes back as 0x0FFFFFF8.
        EXPECT_EQ(ChainText(*fat, first, 0x0FFFFFF8), expected) << kind << " " << file;

        // The live file's run list covers the same clusters, runs counted from cluster 2.
        uint64_t clusters = 0;
        for (uint32_t c = first, steps = 0; c >= 2 && c < 0x0FFFFFF8 && steps < 100000; c = fat->NextCluster(c), ++steps)
            ++clusters;
        // The byte size passed below is a whole number of clusters, counted from the chain just
        // walked, so the run list has to reach the last cluster.
        FATBuildContext context;
        ASSERT_TRUE(InitFATBuildContext(&device, layout.value(), &context, nullptr, true, fat.get()));
        std::unique_ptr<CFATDataRunList> runs(
            BuildFATDataRunList(&context, first, static_cast<int64_t>(clusters * context.ClusterBytes()), false));
        ASSERT_NE(runs, nullptr);
        std::string fromRuns;
        for (const DataRun& r : runs->Runs()) {
            // A run with start 3 and count 4 prints as "<5-8>": 3 + 2 is the first cluster, and 3
            // + 2 + 4 - 1 the last.
            fromRuns += "<" + std::to_string(r.start + 2);
            if (r.count > 1) fromRuns += "-" + std::to_string(r.start + 2 + r.count - 1);
            fromRuns += "> ";
        }
        fromRuns.pop_back();
        EXPECT_EQ(fromRuns, expected) << kind << " " << file;
    }
}

INSTANTIATE_TEST_SUITE_P(MtoolsImages, FatChains, ::testing::Values("fat12", "fat16", "fat32"),
                         velta::test::ParamName());

namespace {

// A FAT16 copy of 12 sectors (3072 entries) with the start values and the given links.
std::vector<uint8_t> Fat16Copy(std::initializer_list<std::pair<uint32_t, uint16_t>> links) {
    std::vector<uint8_t> t(12 * 512, 0);
    // One 32-bit write fills two entries: entry 0 becomes 0xFFF8 and entry 1 0xFFFF. Entries
    // without a link stay 0.
    PutLe32(t.data(), 0xFFFFFFF8);
    for (auto [c, v] : links) PutLe16(&t[2 * c], v);
    return t;
}

// Here entries 0 and 1 take a write each, as an entry is four bytes. 256 sectors give 32768
// entries.
std::vector<uint8_t> Fat32Copy(uint32_t sectors, std::initializer_list<std::pair<uint32_t, uint32_t>> links) {
    std::vector<uint8_t> t(sectors * 512, 0);
    PutLe32(t.data(), 0x0FFFFFF8);
    PutLe32(t.data() + 4, 0x0FFFFFFF);
    for (auto [c, v] : links) PutLe32(&t[4 * c], v);
    return t;
}

// One crafted copy and the verdict expected for it. entryBytes is 2 or 4 and also selects the
// table kind and the limit in the test.
struct TableCase {
    const char* name;
    std::vector<uint8_t> copy;
    uint32_t entryBytes;
    bool plausible;
};

// googletest finds this by argument-dependent lookup, so a failure shows the case name instead of
// a dump of the copy.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class FatCopyPlausibility : public ::testing::TestWithParam<TableCase> {};

}  // namespace

// Puts each copy to the entry check directly and then to CreateFatTable, which must return null
// for exactly the copies the check turns down.
TEST_P(FatCopyPlausibility, FollowsEntryAndChainTests) {
    const TableCase& c = GetParam();
    const uint32_t n = static_cast<uint32_t>(c.copy.size() / c.entryBytes);
    EXPECT_EQ(FatEntriesPlausible(c.copy.data(), n, c.entryBytes, c.entryBytes == 2 ? 0xFFF6 : 0x0FFFFFF6), c.plausible);
    MemoryDevice device(c.copy.data(), c.copy.size());
    std::unique_ptr<IRealFATTable> table(CreateFatTable(&device, c.entryBytes == 2 ? 1 : 2, 0,
                                                        static_cast<uint32_t>(c.copy.size() / 512)));
    EXPECT_EQ(table != nullptr, c.plausible);
}

// The bad copies differ from good ones by a link or two. 3072 is one past the last entry, 3071; in
// cross_link both 3 and 7 lead to 10. 0xF0000009 taken whole lies above the limit 0x0FFFFFF6,
// while its low 28 bits alone would link to 9, whose entry is 0.
INSTANTIATE_TEST_SUITE_P(
    Crafted, FatCopyPlausibility,
    ::testing::Values(
        TableCase{"chain_and_bad_cluster", Fat16Copy({{3, 4}, {4, 0xFFFF}, {5, 0xFFF7}, {9, 0xFFF8}}), 2, true},
        TableCase{"self_link_at_5", Fat16Copy({{3, 4}, {4, 0xFFFF}, {5, 5}}), 2, false},
        TableCase{"link_past_table", Fat16Copy({{3, 3072}}), 2, false},
        TableCase{"value_one", Fat16Copy({{3, 1}}), 2, false},
        TableCase{"cross_link", Fat16Copy({{3, 10}, {7, 10}, {10, 0xFFFF}}), 2, false},
        TableCase{"loop", Fat16Copy({{3, 4}, {4, 5}, {5, 3}}), 2, false},
        TableCase{"loop_entered_from_a_chain", Fat16Copy({{2, 6}, {6, 7}, {7, 8}, {8, 6}}), 2, false},
        // Fragments in descending order: each walk joins the chain checked before it.
        TableCase{"descending_fragments", Fat16Copy({{3000, 2000}, {2000, 1000}, {1000, 10}, {10, 0xFFFF}}), 2, true},
        TableCase{"fat32_chain", Fat32Copy(256, {{2, 0x0FFFFFFF}, {3, 9}, {9, 0x0FFFFFFF}}), 4, true},
        TableCase{"fat32_reserved_bits_end_a_chain", Fat32Copy(256, {{3, 0xF0000009}}), 4, true},
        TableCase{"fat32_loop", Fat32Copy(256, {{3, 9}, {9, 3}}), 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FatCopyStart, StartValuesOfEachKind) {
    uint8_t s[512] = {};
    PutLe32(s, 0x0FFFFFF8), PutLe32(s + 4, 0x0FFFFFFF);
    EXPECT_TRUE(IsFAT32TableStart(s));
    EXPECT_TRUE(HasFATStartSignature(s));
    // Only the first entry changes; the second still holds 0x0FFFFFFF from above.
    PutLe32(s, 0x0FFFFFF0);
    EXPECT_FALSE(IsFAT32TableStart(s));
    EXPECT_TRUE(IsFAT12TableStart(s));  // F0 FF FF: a FAT12 start all the same
    PutLe32(s, 0xFFFFFFF8), PutLe32(s + 4, 0xFFFFFFFF);
    EXPECT_TRUE(IsExFATTableStart(s));
    EXPECT_TRUE(IsFAT16TableStart(s));
    // The first four bytes still fit FAT16, so the second entry alone decides against exFAT here.
    PutLe32(s + 4, 0x00000003);
    EXPECT_FALSE(IsExFATTableStart(s));
    std::memset(s, 0, sizeof s);
    EXPECT_FALSE(HasFATStartSignature(s));
}

// Entry n starts at byte n * 3 / 2. Entry 2 is the low 12 bits of the word 0xC345 at byte 3; entry
// 3 is the word 0xABC3 at byte 4 shifted right by 4.
TEST(Fat12Table, EvenAndOddEntriesShareThreeBytes) {
    std::vector<uint8_t> t(512, 0);
    t[0] = 0xF0, t[1] = 0xFF, t[2] = 0xFF;
    // Entries 2 and 3 in bytes 3..5: 2 = 0x345, 3 = 0xABC.
    t[3] = 0x45, t[4] = 0xC3, t[5] = 0xAB;
    // Entry 4 = 0xFFF (end), 5 = 0xFF8 (end marker).
    t[6] = 0xFF, t[7] = 0x8F, t[8] = 0xFF;
    MemoryDevice device(t.data(), t.size());
    std::unique_ptr<IRealFATTable> fat(CreateFatTable(&device, 0, 0, 1));
    ASSERT_NE(fat, nullptr);
    EXPECT_EQ(fat->NextCluster(2), 0x345u);
    EXPECT_EQ(fat->NextCluster(3), 0xABCu);
    // The two end values widen differently: 0xFFF to all ones, 0xFF8 to 0x0FFFFFF8. Both are at or
    // above the end bound 0x0FFFFFF8.
    EXPECT_EQ(fat->NextCluster(4), 0xFFFFFFFFu);
    EXPECT_EQ(fat->NextCluster(5), 0x0FFFFFF8u);
    // 341 * 3 / 2 is 511, so the word would need byte 512 of a 512-byte copy.
    EXPECT_EQ(fat->NextCluster(341), 0u);  // its word would end past the copy
    EXPECT_EQ(fat->NextCluster(0xFFFFFFFF), 0u);
}

TEST(DoubleFatTable, SecondCopyStandsInOnlyWhenAllowedAndNeeded) {
    // Two FAT16 copies of 12 sectors: the first says 3 → 4, the second 3 → 7.
    std::vector<uint8_t> bytes = Fat16Copy({{3, 4}, {4, 0xFFFF}});
    std::vector<uint8_t> second = Fat16Copy({{3, 7}, {7, 0xFFFF}});
    // The second copy follows directly, at sector 12, where the layout below expects it.
    bytes.insert(bytes.end(), second.begin(), second.end());
    MemoryDevice device(bytes.data(), bytes.size());
    // The copies' volume: FAT16, tables from sector 0, 3000 clusters after a root of 32 sectors.
    const velta::Result<FatLayout> layout = CraftedLayout({kFsFat16, 0, 12, 1, 24 + 32 + 3000});
    ASSERT_TRUE(layout.ok());
    // Builds a new table on each call, so the copies are judged afresh and the later damage to the
    // device takes effect. The answer for cluster 3 tells which copy was used: 4 for the first, 7
    // for the second, 0 for none.
    auto next3 = [&](bool useFirst, bool useSecond) {
        std::unique_ptr<CDoubleFATTable> t(CreateDoubleFatTable(&device, layout.value(), useFirst, useSecond));
        return t->NextCluster(3);
    };
    EXPECT_EQ(next3(true, true), 4u);
    EXPECT_EQ(next3(false, true), 7u);
    EXPECT_EQ(next3(true, false), 4u);
    EXPECT_EQ(next3(false, false), 0u);
    // This clears only entries 0 and 1. The link 3 → 4 is still there, so the 0 below shows that a
    // copy with bad start values is dropped whole.
    PutLe32(device.Sector(0), 0);  // first copy damaged
    EXPECT_EQ(next3(true, true), 7u);
    EXPECT_EQ(next3(true, false), 0u);
    // Outside the size ranges there is no table: 300 sectors cannot be FAT16.
    EXPECT_EQ(CreateFatTable(&device, 1, 0, 300), nullptr);
    EXPECT_EQ(CreateFatTable(&device, 3, 0, 12), nullptr);
    // A copy that starts past the device's end is never read.
    const velta::Result<FatLayout> farLayout = CraftedLayout({kFsExFat, 0, 0x1FFFFFF, 1, 0x1FFFFFF + 1000}, 1ull << 40);
    ASSERT_TRUE(farLayout.ok());
    // The object is created even when neither copy can be used; its lookups then give 0.
    std::unique_ptr<CDoubleFATTable> far(CreateDoubleFatTable(&device, farLayout.value(), true, true));
    EXPECT_EQ(far->NextCluster(3), 0u);
}
