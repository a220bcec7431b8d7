// The NTFS deep-scan searcher: its small stores and rules over built data, and whole scans of a real disk damaged
// in the ways a user meets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "RecordBuilder.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "engine/MemoryStream.h"

using velta::test::RecordBuilder;

namespace {

// Runs the searcher over every block of the device as the deep-scan pass does.
// The named files are kept only until EndSearch (end false leaves it out).
void Scan(CNTFSSearchController& search, MemoryDevice& device, SearchStats* stats = nullptr, bool end = true) {
    search.SetDevice(&device);
    search.SetStepSectors(1000);
    ASSERT_TRUE(search.Prepare());
    const uint64_t total = device.GetTotalSectors();
    for (uint64_t first = 0; first < total; first += 1000) {
        ASSERT_TRUE(search.AnalyzeSectors(first, std::min<uint64_t>(1000, total - first), stats));
    }
    if (end) search.EndSearch();
}

void Put(MemoryDevice& device, uint64_t sector, const std::vector<uint8_t>& bytes) {
    std::memcpy(device.Sector(sector), bytes.data(), bytes.size());
}

std::vector<uint8_t> Pairs(std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); }

// A named file with one data run of `clusters` clusters at lcn and the data size of spc-sector clusters.
std::vector<uint8_t> NamedFileRecord(const std::u16string& name, uint32_t attributes, std::vector<uint8_t> pairs,
                                     int64_t clusters, uint32_t spc, int64_t parent = 5) {
    RecordBuilder b;
    b.StandardInformation(attributes);
    b.FileName(name, parent);
    b.NonResident(0x80, pairs, 0, clusters - 1, static_cast<uint64_t>(clusters) * spc * 512);
    return b.Finish();
}

}  // namespace

TEST(NtfsCandidateFactory, GeometryIsCheckedAndWide) {
    struct Case {
        int64_t sector, cluster;
        uint32_t spc;
        int64_t c0;  // -1: no candidate
    };
    // No structure lies in a volume's first 8 sectors, cluster 0 before the device is none, and a cluster from
    // crafted mapping pairs cannot wrap the product.
    for (const Case c : {Case{2080, 4, 8, 2048}, Case{16, 1, 8, 8}, Case{15, 1, 8, 7}, Case{7, 1, 8, -1},
                         Case{1000, 0, 8, -1}, Case{100, 1, 4, -1}, Case{4096, INT64_MAX / 2, 64, -1},
                         Case{4096, 1, 0, -1}, Case{4096, 1, 3, -1}, Case{4096, 1, 256, -1}, Case{4096, -1, 8, -1}}) {
        auto made = CreateNtfsCandidate(c.sector, c.cluster, c.spc, 0x8, 100000);
        if (c.c0 < 0) {
            EXPECT_EQ(made, nullptr) << c.sector << " " << c.cluster << " " << c.spc;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.sector;
        EXPECT_EQ(made->cluster0Sector, c.c0);
        EXPECT_EQ(made->clusterCount, (100000 - c.c0) / c.spc);
        EXPECT_EQ(made->totalSectors, made->clusterCount * c.spc);
        EXPECT_EQ(made->fileSystemType, 3u);
        EXPECT_EQ(made->evidenceFlags, 0x8u);
    }
}

TEST(NtfsCandidateScore, WeighsEveryEvidence) {
    struct Case {
        uint32_t bits;
        int64_t upCase, logPages, attrDef, mft, total;
        int64_t score;
    };
    for (const Case c : {Case{0x1 | 0x2, 0, 0, 0, -1, 5, 20}, Case{0x4, 0, 0, 0, -1, 5, 30},
                         Case{0x20, 0, 0, 0, -1, 5, 0}, Case{0xC0, 0, 10000, 0, -1, 5, 30},
                         Case{0x1, 256, 0, 5, 2080, 5, 330}, Case{0x1, 255, 9999, 4, 2080, 1000, 510}}) {
        CSearchedNTFSPartitionInfo info;
        info.evidenceFlags = c.bits;
        info.upCaseSectorsFound = c.upCase;
        info.logFilePagesFound = c.logPages;
        info.attrDefSectorsFound = c.attrDef;
        info.mftStartSector = c.mft;
        info.totalSectors = c.total;
        ScoreNtfsCandidate(info, 1000);
        EXPECT_EQ(info.searcherScore, c.score) << std::hex << c.bits;
    }
}

// A synthetic $LogFile: its FILE record, the two restart pages and 10000 record pages, one of which straddles
// the boundary of the first two blocks.
TEST(NtfsLogFileEvidence, RestartPairAndRecordPagesAcrossBlocks) {
    constexpr int64_t kRestart = 981;
    constexpr int64_t kPages = 10000;
    constexpr int64_t kClusters = 16 + 8 * kPages;  // one-sector clusters
    MemoryDevice device(static_cast<uint64_t>(kRestart + kClusters + 2000));
    // Runs: 0x23 header, length 80016, lcn 981.
    Put(device, 100, NamedFileRecord(u"$LogFile", 0x06, Pairs({0x23, 0x90, 0x38, 0x01, 0xD5, 0x03, 0x00}), kClusters, 1));
    for (int64_t r : {kRestart, kRestart + 8}) {
        uint8_t* page = device.Sector(static_cast<uint64_t>(r));
        std::memcpy(page, "RSTR", 4);
        std::memcpy(page + 144, "N\0T\0F\0S\0", 8);
        velta::ByteWriter(page, 4096).le16(30, 0x0707);
        for (int i = 0; i < 8; ++i) velta::ByteWriter(page, 4096).le16(i * 512 + 510, 0x0707);
    }
    for (int64_t k = 0; k < kPages; ++k) {
        uint8_t* page = device.Sector(static_cast<uint64_t>(kRestart + 16 + 8 * k));
        velta::ByteWriter w(page, 4096);
        std::memcpy(page, "RCRD", 4);
        w.le16(4, 40);
        w.le16(6, 9);
        w.le16(40, 0x0505);
        for (int i = 0; i < 8; ++i) w.le16(i * 512 + 510, 0x0505);
    }
    ASSERT_EQ(kRestart + 16, 997);  // the first record page runs from block 0 into block 1
    CNTFSSearchController search;
    Scan(search, device);
    const auto candidates = search.Candidates();
    const CSearchedNTFSPartitionInfo* found = nullptr;
    for (const auto* c : candidates) {
        if (c->cluster0Sector == 0 && c->sectorsPerCluster == 1) found = c;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->evidenceFlags, 0xC0u);
    EXPECT_EQ(found->logFileRecordSector, 100);
    // Every sector of every page, the straddling one included.
    EXPECT_EQ(found->logFilePagesFound, 8 * kPages);
    EXPECT_EQ(found->searcherScore, 230);  // the restart pair, the pages, and the device's size
}

// A FILE record that begins in a block's last sector and an index buffer that begins 4 sectors before its end give
// what the same structures give where no block boundary cuts them.
struct CarryCase {
    const char* name;
    int64_t recordSector;
    int64_t indxSector;
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class NtfsCarries : public ::testing::TestWithParam<CarryCase> {};

TEST_P(NtfsCarries, GiveTheEvidenceOfAlignedCopies) {
    const CarryCase& c = GetParam();
    MemoryDevice device(40000);
    // A named picture at 999 or 1010: a FILE-record run and an identified file.
    Put(device, static_cast<uint64_t>(c.recordSector),
        NamedFileRecord(u"photo.jpg", 0, Pairs({0x11, 0x04, 0x30, 0x00}), 4, 8));
    // A folder (record 70) whose index allocation puts VCNs 0 and 1 at clusters 100 and 101, 8 sectors each.
    RecordBuilder folder(1024, 3);
    velta::ByteWriter(folder.Bytes().data(), 1024).le32(44, 70);
    folder.StandardInformation(0x10);
    folder.FileName(u"folder", 5, 1, 0, 0x10000000);
    folder.NonResident(0xA0, Pairs({0x11, 0x02, 0x64, 0x00}), 0, 1, 8192);
    Put(device, 300, folder.Finish());
    // Its index buffer: one entry naming record 70 as parent, then the last entry.
    std::vector<uint8_t> indx(4096, 0);
    velta::ByteWriter w(indx.data(), indx.size());
    std::memcpy(indx.data(), "INDX", 4);
    w.le16(4, 40);
    w.le16(6, 9);
    w.le32(24, 40);
    w.le32(28, 200);
    w.le32(32, 4072);
    const size_t entry = 64;
    w.le16(entry + 8, 104);
    w.le32(entry + 16, 70);
    w.le64(entry + 56, 10);
    w.le64(entry + 64, 10);
    w.u8(entry + 80, 3);
    w.le16(entry + 104 + 8, 16);
    w.le16(entry + 104 + 12, 2);
    w.le16(40, 0x0303);
    for (int i = 0; i < 8; ++i) {
        w.le16(42 + 2 * i, static_cast<uint16_t>(indx[i * 512 + 510] | (indx[i * 512 + 511] << 8)));
        w.le16(i * 512 + 510, 0x0303);
    }
    Put(device, static_cast<uint64_t>(c.indxSector), indx);
    // The folder's second buffer, VCN 1, one cluster on: it states the same geometry and adds a matched folder.
    w.le64(16, 1);
    Put(device, static_cast<uint64_t>(c.indxSector + 8), indx);

    CNTFSSearchController search;
    SearchStats stats;
    Scan(search, device, &stats, false);
    EXPECT_EQ(stats.counters[5], 2);  // the picture and the folder
    ASSERT_FALSE(search.FileRecordRuns().empty());
    bool listed = false;
    for (const FileRecordRun& run : search.FileRecordRuns()) listed |= run.firstSector == c.recordSector;
    EXPECT_TRUE(listed);
    ASSERT_EQ(search.IdentifiedFiles().size(), 1u);
    EXPECT_EQ(search.IdentifiedFiles()[0].entrySector, c.recordSector);
    EXPECT_EQ(search.IdentifiedFiles()[0].firstCluster, 48);
    search.EndSearch();
    EXPECT_TRUE(search.IdentifiedFiles().empty());
    const auto candidates = search.Candidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0]->cluster0Sector, c.indxSector - 800);
    EXPECT_EQ(candidates[0]->evidenceFlags, 0x20u);
    EXPECT_EQ(candidates[0]->matchedFolders, 1);  // the first pairing made it, the second agreed
}

INSTANTIATE_TEST_SUITE_P(Blocks, NtfsCarries,
                         ::testing::Values(CarryCase{"aligned", 1010, 1500}, CarryCase{"across_boundaries", 999, 1996}),
                         velta::test::ParamName());

// The saved evidence reads back as it was; a damaged record is dropped and a count that promises more than the
// stream holds stops the reading instead of looping.
TEST(NtfsSearchState, SaveAndLoadCarryTheEvidence) {
    MemoryDevice device(40000);
    Put(device, 1010, NamedFileRecord(u"photo.jpg", 0, Pairs({0x11, 0x04, 0x30, 0x00}), 4, 8));
    Put(device, 1012, NamedFileRecord(u"b.txt", 0, Pairs({0x11, 0x04, 0x40, 0x00}), 4, 8));
    Put(device, 2000, NamedFileRecord(u"$MFT", 0x06, Pairs({0x11, 0x10, 0x04, 0x00}), 16, 8));
    CNTFSSearchController search;
    Scan(search, device);
    ASSERT_EQ(search.MftLocations().size(), 1u);
    ASSERT_FALSE(search.FileRecordRuns().empty());
    velta::test::MemoryStream stream;
    search.Save(&stream);
    EXPECT_EQ(stream.data.size(), 8 + (10 + 8 + 24) + 8 + 16 * search.FileRecordRuns().size());

    CNTFSSearchController loaded;
    velta::test::MemoryStream in(stream.data);
    loaded.Load(&in);
    ASSERT_EQ(loaded.MftLocations().size(), 1u);
    EXPECT_EQ(loaded.MftLocations()[0]->GetRecordSector(), 2000);
    EXPECT_EQ(loaded.MftLocations()[0]->GetClusterOfVcn0(), 4);
    ASSERT_EQ(loaded.FileRecordRuns().size(), search.FileRecordRuns().size());
    EXPECT_EQ(loaded.FileRecordRuns()[0].firstSector, search.FileRecordRuns()[0].firstSector);
    EXPECT_EQ(loaded.FileRecordRuns()[0].recordCount, search.FileRecordRuns()[0].recordCount);

    std::string bad = stream.data;
    bad[8 + 9] = 3;  // a cluster-size estimate no volume has
    velta::test::MemoryStream badIn(bad);
    CNTFSSearchController dropped;
    dropped.Load(&badIn);
    EXPECT_TRUE(dropped.MftLocations().empty());
    EXPECT_EQ(dropped.FileRecordRuns().size(), search.FileRecordRuns().size());

    std::string huge(8, '\0');
    velta::ByteWriter(huge.data(), 8).le64(0, UINT64_MAX);
    velta::test::MemoryStream shortIn(huge, velta::test::ShortRead::Fails);
    CNTFSSearchController none;
    none.Load(&shortIn);
    EXPECT_TRUE(none.MftLocations().empty());
}

namespace {

void PutBootSector(MemoryDevice& device, uint64_t sector, uint64_t total, uint64_t serial) {
    velta::ByteWriter boot(device.Sector(sector), 512);
    boot.bytes(3, "NTFS    ", 8);
    boot.le16(11, 512);
    boot.u8(13, 8);
    boot.le64(40, total);
    boot.le64(48, 4);
    boot.le64(56, total / 16);
    boot.u8(64, 0xF6);
    boot.le64(72, serial);
    boot.le16(510, 0xAA55);
}

}  // namespace

// Main and backup boot sectors of one volume make one candidate with both bits; the hypothesis that the main copy
// was itself a backup goes, and a lone backup still names its volume's start.
TEST(NtfsBootEvidence, MainAndBackupMakeOneCandidate) {
    constexpr uint64_t kStart = 30000;
    constexpr uint64_t kTotal = 25000;
    MemoryDevice pair(70000);
    PutBootSector(pair, kStart, kTotal, 0x1234);
    PutBootSector(pair, kStart + kTotal, kTotal, 0x1234);
    CNTFSSearchController search;
    Scan(search, pair);
    const auto found = search.Candidates();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->cluster0Sector, static_cast<int64_t>(kStart));
    EXPECT_EQ(found[0]->evidenceFlags, 0x3u);
    EXPECT_EQ(found[0]->serialNumber, 0x1234u);
    EXPECT_EQ(found[0]->totalSectors, static_cast<int64_t>(kTotal));
    EXPECT_EQ(found[0]->searcherScore, 20);

    MemoryDevice backupOnly(100000);
    PutBootSector(backupOnly, kStart + kTotal, kTotal, 0x1234);
    CNTFSSearchController lone;
    Scan(lone, backupOnly);
    std::set<std::pair<int64_t, uint32_t>> got;
    for (const auto* c : lone.Candidates()) got.insert({c->cluster0Sector, c->evidenceFlags});
    EXPECT_EQ(got, (std::set<std::pair<int64_t, uint32_t>>{{kStart, 0x2}, {kStart + kTotal, 0x1}}));

    // With boot records switched off in the settings, none of this is evidence.
    GetScanSettings()->useBootRecords = 0;
    CNTFSSearchController off;
    Scan(off, pair);
    GetScanSettings()->useBootRecords = 1;
    EXPECT_TRUE(off.Candidates().empty());
}
