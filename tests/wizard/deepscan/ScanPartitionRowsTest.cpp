// The scan-partition pages' rules without a screen: numbering by groups with at most 30 rows each, the exFAT and
// FAT-copy options, the rank threshold and the suggestion, and the option flags.
#include <gtest/gtest.h>
#include <memory>

#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/FileSystemType.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "tests/support/ParamName.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/ScanPartitionRows.h"

namespace {

// Builds candidates for a test and frees them at its end. The returned pointers stay owned by the
// list: a test may change fields through them but must not delete them, nor use them after this
// object is gone.
struct Candidates {
    ~Candidates() { DeleteOwnedListObjects(list); }
    CSearchedNTFSPartitionInfo* Ntfs(double score = 0.5) {
        auto* c = new CSearchedNTFSPartitionInfo;
        c->fileSystemType = kFsNtfs;
        c->rankScore = score;
        list.push_back(c);
        return c;
    }
    CFATSearchedPartitionInfo* Fat(uint32_t type, uint32_t evidence, double score = 0.5) {
        auto* c = new CFATSearchedPartitionInfo;
        c->fileSystemType = type;
        c->evidenceFlags = evidence;
        c->rankScore = score;
        list.push_back(c);
        return c;
    }
    CandidateList list;
};

// The 35 NTFS candidates use up the numbers 1 to 35 although only 30 get a row, so the first FAT32
// row is number 36. That gives 30 + 3 = 33 rows, and a row's index is not its candidate's number
// minus one.
TEST(ScanPartitionRows, ThirtyOfAGroupAreListedAndEveryCandidateTakesItsNumber) {
    Candidates c;
    for (int i = 0; i < 35; ++i) c.Ntfs();
    for (int i = 0; i < 3; ++i) c.Fat(kFsFat32, 0);
    const std::vector<PartitionListItem> rows = PartitionRowsFor(c.list);
    ASSERT_EQ(rows.size(), 33u);
    EXPECT_STREQ(rows[0].name, "Partition 1 NTFS");
    EXPECT_STREQ(rows[29].name, "Partition 30 NTFS");
    EXPECT_STREQ(rows[30].name, "Partition 36 FAT32");
    EXPECT_STREQ(rows[32].name, "Partition 38 FAT32");
}

// The first candidate has neither boot evidence nor a matched file and gets no row, yet it still
// takes number 1. The other two each meet one of the conditions and appear as 2 and 3.
TEST(ScanPartitionRows, ExfatNeedsItsBootEvidenceOrAFile) {
    Candidates c;
    c.Fat(kFsExFat, 0);
    c.Fat(kFsExFat, kFATEvidenceExFATBackupBoot);
    c.Fat(kFsExFat, 0)->matchedFiles = 1;
    const std::vector<PartitionListItem> rows = PartitionRowsFor(c.list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name, "Partition 2 EXFAT");
    EXPECT_STREQ(rows[1].name, "Partition 3 EXFAT");
}

TEST(ScanPartitionRows, FatCopiesAndMftBecomeOptionsWithTheirSectors) {
    Candidates c;
    // Both copies were found but only the second is marked as used, so the row shows two boxes
    // with just FAT2 checked.
    CFATSearchedPartitionInfo* fat = c.Fat(kFsFat16, kFATEvidenceFirstCopy | kFATEvidenceSecondCopy | kFATEvidenceSecondCopyUsed);
    fat->startSector = 100;
    fat->totalSectors = 50;
    CFATSearchedPartitionInfo* second = c.Fat(kFsFat12, kFATEvidenceSecondCopy);
    CSearchedNTFSPartitionInfo* ntfs = c.Ntfs();
    ntfs->cluster0Sector = 2048;
    ntfs->totalSectors = 4096;
    ntfs->mftStartSector = 3000;
    ntfs->mftFilesOnly = 1;
    c.Ntfs();  // without its $MFT position
    const std::vector<PartitionListItem> rows = PartitionRowsFor(c.list);
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].optionCount, 2);
    EXPECT_STREQ(rows[0].options[0].text, "FAT1");
    EXPECT_EQ(rows[0].options[0].checked, 0);
    EXPECT_STREQ(rows[0].options[1].text, "FAT2");
    EXPECT_EQ(rows[0].options[1].checked, 1);
    EXPECT_EQ(rows[0].firstSector, 100u);
    // The end sector is exclusive: 100 + 50 = 150. The NTFS row below counts from cluster0Sector
    // instead, 2048 + 4096 = 6144.
    EXPECT_EQ(rows[0].endSector, 150u);
    ASSERT_EQ(rows[1].optionCount, 1);
    EXPECT_STREQ(rows[1].options[0].text, "FAT2");
    ASSERT_EQ(rows[2].optionCount, 1);
    EXPECT_STREQ(rows[2].options[0].text, "$MFT Only");
    EXPECT_EQ(rows[2].options[0].checked, 1);
    EXPECT_EQ(rows[2].firstSector, 2048u);
    EXPECT_EQ(rows[2].endSector, 6144u);
    EXPECT_EQ(rows[3].optionCount, 0);

    // The only box of the second row is FAT2, item 0: it clears the use-second-FAT flag.
    second->evidenceFlags |= kFATEvidenceSecondCopyUsed;
    ApplyOptionChange(second, {1, kOptionColumn, 0, 0});
    EXPECT_EQ(second->evidenceFlags & kFATEvidenceSecondCopyUsed, 0u);
    // The item number counts the boxes shown in the row, not the FAT copies. Item 0 is FAT1 here
    // because this candidate has both copies, while in the row before it was FAT2.
    ApplyOptionChange(fat, {0, kOptionColumn, 0, 1});
    EXPECT_NE(fat->evidenceFlags & kFATEvidenceFirstCopyUsed, 0u);
    ApplyOptionChange(ntfs, {2, kOptionColumn, 0, 0});
    EXPECT_EQ(ntfs->mftFilesOnly, 0u);
    // The flag was cleared just above, so a change that wrongly took column 2 for the option
    // column would set it to 1 again.
    ApplyOptionChange(ntfs, {2, 2, 0, 1});
    EXPECT_EQ(ntfs->mftFilesOnly, 0u) << "only the option column counts";
}

struct ThresholdCase {
    const char* name;
    std::vector<double> scores;
    double threshold;
};

// Scores above 0.99 are left out of the mean: 0.2, 0.6 and 1.0 give (0.2 + 0.6) / 2 = 0.4. In
// OnlyHigh both 1.0 and 0.995 drop out, and with nothing left to average the result is 0.5, the
// same as for an empty list.
const ThresholdCase kThresholds[] = {
    {"ThreeScores", {0.2, 0.6, 1.0}, 0.4},
    {"SingleMedium", {0.5}, 0.5},
    {"OnlyHigh", {1.0, 0.995}, 0.5},
    {"Empty", {}, 0.5},
};

struct Threshold : ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, IsTheMeanOfTheScoresUpTo099) {
    Candidates c;
    for (double s : GetParam().scores) c.Ntfs(s);
    // The mean is a computed double, so the comparison allows for rounding in the last digits
    // instead of asking for identical bits.
    EXPECT_DOUBLE_EQ(RankThreshold(c.list), GetParam().threshold);
}

INSTANTIATE_TEST_SUITE_P(Scores, Threshold, ::testing::ValuesIn(kThresholds), velta::test::ParamName());

TEST(ScanPartitionRows, BestRankMarksTheFirstHighestScoreOnly) {
    Candidates c;
    // Chosen is set beforehand on a low score to show that MarkBestRank clears an earlier mark. Of
    // the two candidates with 0.9 the first one gets it, so at most one is suggested.
    c.Ntfs(0.4)->chosen = 1;
    c.Ntfs(0.9);
    c.Ntfs(0.9);
    MarkBestRank(c.list);
    EXPECT_EQ(c.list[0]->chosen, 0u);
    EXPECT_EQ(c.list[1]->chosen, 1u);
    EXPECT_EQ(c.list[2]->chosen, 0u);
    Candidates zero;
    // A score of 0 is never suggested, even when it is the highest in the list, so here no
    // candidate is marked.
    zero.Ntfs(0);
    MarkBestRank(zero.list);
    EXPECT_EQ(zero.list[0]->chosen, 0u);
}

}  // namespace
