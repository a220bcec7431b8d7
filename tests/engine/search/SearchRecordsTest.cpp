// Candidate partition records, the searcher type table and the identified-file count.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/MemoryStream.h"
#include "engine/search/IdentifiedFileRecord.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/search/IFileSystemSearchController.h"
#include "engine/model/CRawFileInfo.h"

using velta::test::MemoryStream;

namespace {

// Copies the whole stream from its front into the type the expected bytes have, so the two compare
// directly.
std::vector<uint8_t> Bytes(const MemoryStream& s) { return std::vector<uint8_t>(s.data.begin(), s.data.end()); }

// A searcher that records the calls made to it, in order.
class RecordingController : public IFileSystemSearchController {
public:
    std::vector<std::string> calls;
    void SetDevice(IStorageDevice*) override { calls.push_back("SetDevice"); }
    void SetStepSectors(int n) override { calls.push_back("SetStepSectors " + std::to_string(n)); }
    // push_back returns nothing; the comma operator runs it first and then gives true as the
    // result.
    bool Prepare() override { return calls.push_back("Prepare"), true; }
    bool AnalyzeSectors(uint64_t first, uint64_t count, SearchStats*) override {
        calls.push_back("AnalyzeSectors " + std::to_string(first) + " " + std::to_string(count));
        return true;
    }
    // Each call allocates a new record, and whoever holds the list has to delete it.
    void CollectPartitions(CandidateList& list) override { list.push_back(new CSearchedPartitionInfo); }
    void SetRawFileInfoList(CRawFileInfoList*) override {}
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    // The test of the base class's answers below relies on this type: a RAW searcher is expected
    // to refuse file system type 3.
    int GetType() override { return kSearcherRAW; }
};

}  // namespace

TEST(SearchedPartition, BaseRecordDefaultsAndStoredBytes) {
    CSearchedPartitionInfo fresh;
    EXPECT_EQ(fresh.fileSystemType, 7u);
    EXPECT_EQ(fresh.searcherScore, 1);
    EXPECT_EQ(fresh.rankScore, 0.0);
    EXPECT_EQ(fresh.GetKind(), 3);

    CSearchedPartitionInfo c;
    c.fileSystemType = 3;
    c.sectorsPerCluster = 8;
    c.cluster0Sector = 0x0102;
    c.startSector = 0x0102;
    c.matchedFiles = 5;
    c.matchedFolders = 2;
    // Four different bytes make the stored byte order visible: the golden bytes hold DD CC BB AA,
    // lowest byte first.
    c.identityTag = 0xAABBCCDD;
    c.totalSectors = 0x100000;
    c.searcherScore = 9;
    c.rankScore = 0.5;
    c.chosen = 1;
    MemoryStream s;
    c.Save(&s);
    // Fields follow each other with no padding: two of 4 bytes, four of 8, the 4-byte tag, three
    // of 8 and the 4-byte chosen flag, 72 bytes in all. The total sector count thus starts at
    // offset 44, and 0.5 is stored as a double ending in E0 3F. A changed width or order breaks
    // records already saved.
    const std::vector<uint8_t> golden = {
        3, 0, 0, 0, 8, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
        2, 0, 0, 0, 0, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0x10, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 1, 0, 0, 0};
    EXPECT_EQ(Bytes(s), golden);
    // Loading and saving again compares all stored fields at once: one that Load skipped or
    // misplaced would change the second set of bytes.
    CSearchedPartitionInfo back;
    back.Load(&s);
    MemoryStream again;
    back.Save(&again);
    EXPECT_EQ(Bytes(again), golden);
    // Folders count fifty times, the other two once: 100 + 9 + 5 = 114.
    EXPECT_EQ(c.RankingValue(), 50 * 2 + 9 + 5);
    // Each call must give a new tag. The order in which the two arguments are evaluated does not
    // matter for this check.
    EXPECT_NE(NextCandidateIdentityTag(), NextCandidateIdentityTag());
}

TEST(SearchedPartition, HugeStoredCountersRankAndEndAtTheLimitsWithoutWrapping) {
    CSearchedPartitionInfo c;
    // Fifty times this count is about five times INT64_MAX, so the product stops at the limit, and
    // adding 100 and 1 must leave it there.
    c.matchedFolders = INT64_MAX / 10;
    c.searcherScore = 100;
    c.matchedFiles = 1;
    EXPECT_EQ(c.RankingValue(), INT64_MAX);
    c.matchedFolders = INT64_MIN / 10;
    EXPECT_EQ(c.RankingValue(), INT64_MIN + 101);  // the product stops at the limit, the sums go on from there
    // The plain sum would pass INT64_MAX by 95 and turn negative, which would put the end before
    // the start.
    c.startSector = INT64_MAX - 5;
    c.totalSectors = 100;
    EXPECT_EQ(c.EndSector(), INT64_MAX);
    c.startSector = 2048;
    c.totalSectors = 4096;
    EXPECT_EQ(c.EndSector(), 6144);
}

TEST(SearchedPartition, NtfsRecordKeepsItsStatedSizeAndMinusOnes) {
    CSearchedNTFSPartitionInfo fresh;
    EXPECT_EQ(fresh.GetKind(), 0);
    MemoryStream s;
    fresh.Save(&s);
    // The base record's 72 bytes come first and the NTFS part adds 24 + 72 + 8 = 104. The size is
    // asserted before the slice below relies on it.
    ASSERT_EQ(s.data.size(), 72u + 104u);
    std::vector<uint8_t> own(s.data.begin() + 72, s.data.end());
    std::vector<uint8_t> expected(24, 0);
    expected[8] = 2;  // sectors per file record
    // Bytes of 0xFF are how -1 is stored at any integer width, so fields not yet filled stay
    // distinct from sector 0.
    expected.insert(expected.end(), 72, 0xFF);
    expected.insert(expected.end(), 8, 0);  // reserved
    EXPECT_EQ(own, expected);

    CSearchedNTFSPartitionInfo filled;
    filled.SetSerialNumber(0x0123456789ABCDEF);
    filled.AddEvidenceFlags(0x20);
    // The second call adds to the flags already set: 0x20 and 0x01 together read back as 0x21.
    filled.AddEvidenceFlags(0x01);
    filled.mftStartSector = 32;
    filled.clusterCount = 16383;
    MemoryStream t;
    filled.Save(&t);
    CSearchedNTFSPartitionInfo back;
    back.Load(&t);
    EXPECT_EQ(back.GetSerialNumber(), 0x0123456789ABCDEFu);
    EXPECT_EQ(back.GetEvidenceFlags(), 0x21u);
    EXPECT_EQ(back.mftStartSector, 32);
    EXPECT_EQ(back.logFileRecordSector, -1);
    EXPECT_EQ(back.clusterCount, 16383);

    MemoryStream shortStream;
    // The last eight bytes are reserved, yet a record lacking just one of them must be refused.
    // What back holds after the failed Load is not checked.
    shortStream.data.assign(t.data.begin(), t.data.end() - 1);
    EXPECT_THROW(back.Load(&shortStream), CRSException);
}

TEST(SearchController, FileSystemTypesBySearcher) {
    struct Case {
        int searcher, fs;
        bool ok;
    };
    for (const Case& c : {Case{kSearcherNTFS, 3, true}, Case{kSearcherNTFS, 2, false}, Case{kSearcherFAT, 0, true},
                          Case{kSearcherFAT, 1, true}, Case{kSearcherFAT, 2, true}, Case{kSearcherFAT, 8, true},
                          Case{kSearcherFAT, 3, false}, Case{kSearcherExt2, 4, true}, Case{kSearcherExt2, 5, true},
                          Case{kSearcherRAW, 6, false}}) {
        EXPECT_EQ(SearcherSupportsFsType(c.searcher, c.fs), c.ok) << c.searcher << "/" << c.fs;
    }
    // Types 6 and 7 must be refused for each searcher code from 0 to 3.
    for (int searcher = 0; searcher < 4; ++searcher) {
        for (int fs : {6, 7}) EXPECT_FALSE(SearcherSupportsFsType(searcher, fs));
    }
    // RecordingController overrides none of the three methods called here, so these are the base
    // class's own answers: no tree is built, and EndSearch may be called without any search before
    // it.
    RecordingController r;
    EXPECT_FALSE(r.SupportsFsType(3));
    EXPECT_EQ(r.BuildFileTree(nullptr, nullptr, 0, nullptr), nullptr);
    r.EndSearch();
    EXPECT_STREQ(kSearchStatsLabels[5], "NTFS File Records");
}

TEST(IdentifiedFiles, CountsHitsWhereTheCandidatePlacesThem) {
    // In each row the third argument is the length of the name, the fourth the cluster and the
    // last the entry's sector. Entries are expected in ascending sector order, since the walk
    // stops at the first one past the candidate; after.jpg breaks that order to show the stop.
    IdentifiedFileList list;
    AddIdentifiedFile(list, "before.jpg", 10, 1, 50);     // entry before the candidate
    AddIdentifiedFile(list, "match.jpg", 9, 10, 150);     // 100 + 8 × 10 = 180: a JPG hit
    AddIdentifiedFile(list, "other.png", 9, 11, 160);     // 188: the hit there is a JPG
    AddIdentifiedFile(list, "far.jpg", 7, 1000, 170);     // 8100: outside the candidate
    AddIdentifiedFile(list, "notype.txq", 10, 12, 175);   // no known type: not stored
    AddIdentifiedFile(list, "neg.jpg", 7, -1, 176);       // negative cluster: not stored
    // This one is stored, but eight times its cluster number exceeds 64 signed bits; the product
    // must not wrap round to a sector that has a hit.
    AddIdentifiedFile(list, "huge.jpg", 8, INT64_MAX / 2, 177);
    AddIdentifiedFile(list, "beyond.jpg", 10, 13, 5000);  // ends the walk
    AddIdentifiedFile(list, "after.jpg", 9, 14, 200);     // after the end: never read
    // Nine were offered and two refused, the unknown type and the negative cluster.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[1].typeCode, 40);

    CRawFileInfoList hits;
    // All three hits are JPGs: 180 belongs to match.jpg, 188 to other.png, whose type differs, and
    // 212 to after.jpg at 100 + 8 × 14. Only the first may count.
    for (uint64_t sector : {180u, 188u, 212u}) {
        auto* hit = new CRawFileInfo;
        hit->startSector = sector;
        hit->typeCode = 40;
        hits.Add(hit);
    }
    CSearchedPartitionInfo candidate;
    candidate.cluster0Sector = 100;
    candidate.sectorsPerCluster = 8;
    candidate.totalSectors = 1000;
    CountMatchedFiles(list, hits, candidate);
    EXPECT_EQ(candidate.matchedFiles, 1);  // after.jpg would have matched at 212 had the walk gone on
}
