// Candidate scores and the greedy choice of non-overlapping partitions.
#include "engine/search/CandidateRanking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// One test row, filled by position as {value, start, sectors}. The fields are signed, so a row can
// also give a negative length or a start close to INT64_MAX.
struct Spec {
    int64_t value;  // put in searcherScore, files and folders 0
    int64_t start;
    int64_t sectors;
};

// The records own the candidates, while list holds raw pointers to the same heap objects. Moving
// an Owned moves only the vectors' contents, so the pointers stay good as long as records lives.
struct Owned {
    std::vector<std::unique_ptr<CSearchedPartitionInfo>> records;
    CandidateList list;
};

Owned Make(const std::vector<Spec>& specs) {
    Owned o;
    for (const Spec& s : specs) {
        auto c = std::make_unique<CSearchedPartitionInfo>();
        c->searcherScore = s.value;
        c->startSector = s.start;
        c->totalSectors = s.sectors;
        // The raw pointer has to be taken before the move below, which leaves c null.
        o.list.push_back(c.get());
        o.records.push_back(std::move(c));
    }
    return o;
}

// Reads the flags in list order, so an expected vector lines up with the test's rows by position.
std::vector<uint32_t> Chosen(const CandidateList& list) {
    std::vector<uint32_t> out;
    for (const CSearchedPartitionInfo* c : list) out.push_back(c->chosen);
    return out;
}

}  // namespace

TEST(CandidateRanking, ScoresAreLogarithmsOfTheEvidence) {
    // The highest value, 100, sets the scale: each score is a logarithm divided by log(100). Value
    // 1 scores 1 / log(100) = 0.217 and not log(1) = 0, so weak evidence still ranks above none.
    Owned o = Make({{0, 0, 10}, {1, 100, 10}, {100, 200, 10}});
    ScoreCandidatePartitions(o.list);
    EXPECT_DOUBLE_EQ(o.list[0]->rankScore, 0.0);
    EXPECT_NEAR(o.list[1]->rankScore, 1.0 / std::log(100.0), 1e-12);
    EXPECT_NEAR(o.list[1]->rankScore, 0.217, 0.001);
    EXPECT_DOUBLE_EQ(o.list[2]->rankScore, 1.0);
    // The value weighs folders fifty times.
    o.list[0]->matchedFolders = 2;
    // With two folders and nothing else the value is 50 × 2 = 100, which ties with the third
    // candidate, so both must score 1. Scoring again replaces the scores of the first call.
    o.list[0]->matchedFiles = 0;
    o.list[0]->searcherScore = 0;
    ScoreCandidatePartitions(o.list);
    EXPECT_DOUBLE_EQ(o.list[2]->rankScore, 1.0);
    EXPECT_NEAR(o.list[0]->rankScore, std::log(100.0) / std::log(100.0), 1e-12);
}

TEST(CandidateRanking, SmallValuesAreTakenAsTheyAre) {
    // The highest value here is 1, whose logarithm is 0 and cannot serve as a divisor; the
    // expected scores are simply 1 and 0.
    Owned o = Make({{1, 0, 10}, {0, 20, 10}, {1, 40, 10}});
    ScoreCandidatePartitions(o.list);
    EXPECT_DOUBLE_EQ(o.list[0]->rankScore, 1.0);
    EXPECT_DOUBLE_EQ(o.list[1]->rankScore, 0.0);
    // The three ranges lie apart and inside 100 sectors, so only its score of 0 can keep the
    // middle one from being chosen.
    SelectBestPartitions(o.list, 100);
    EXPECT_EQ(Chosen(o.list), (std::vector<uint32_t>{1, 0, 1}));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The chosen list needs one entry for each spec.
struct SelectCase {
    const char* name;
    std::vector<Spec> specs;  // already in ranked order; scores from the values
    uint64_t deviceSectors;
    std::vector<uint32_t> chosen;
};

class Selection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Selection, GreedyOverFreeRanges) {
    Owned o = Make(GetParam().specs);
    ScoreCandidatePartitions(o.list);
    SelectBestPartitions(o.list, GetParam().deviceSectors);
    EXPECT_EQ(Chosen(o.list), GetParam().chosen);
}

// In BestFirstThenWhatFitsAround 90 takes sectors 200 to 500 first, 40 fits at 600, and both 20
// (450 to 550) and 10 (0 to 300) overlap the winner. Ends are exclusive: a range ending at 100
// leaves a start at 100 free.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectCase{"EqualScoresOverlapping", {{50, 0, 100}, {50, 50, 100}}, 1000, {1, 0}},
        SelectCase{"EqualScoresApart", {{50, 0, 100}, {50, 100, 100}}, 1000, {1, 1}},
        SelectCase{"BeyondTheDeviceNever", {{90, 950, 100}, {10, 0, 100}}, 1000, {0, 1}},
        SelectCase{"BestFirstThenWhatFitsAround", {{10, 0, 300}, {90, 200, 300}, {40, 600, 100}, {20, 450, 100}}, 1000,
                   {0, 1, 1, 0}},
        SelectCase{"ScoreZeroIsNeverPicked", {{0, 0, 100}, {1, 200, 100}}, 1000, {0, 1}},
        SelectCase{"NegativeLengthNeverFits", {{70, 500, -100}, {5, 0, 1000}}, 1000, {0, 1}},
        SelectCase{"HugeValuesDoNotWrap", {{70, INT64_MAX - 5, 100}, {5, 0, 1000}}, 1000, {0, 1}}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST(CandidateRanking, CollectScoresSortsStablyAndSelects) {
    class Fixed : public IFileSystemSearchController {
    public:
        explicit Fixed(std::vector<Spec> specs) : m_specs(std::move(specs)) {}
        void SetDevice(IStorageDevice*) override {}
        void SetStepSectors(int) override {}
        bool Prepare() override { return true; }
        bool AnalyzeSectors(uint64_t, uint64_t, SearchStats*) override { return true; }
        // Appends without clearing, so several searchers can fill one list. The records are plain
        // new objects that the list's holder must delete.
        void CollectPartitions(CandidateList& out) override {
            for (const Spec& s : m_specs) {
                auto* c = new CSearchedPartitionInfo;
                c->searcherScore = s.value;
                c->startSector = s.start;
                c->totalSectors = s.sectors;
                out.push_back(c);
            }
        }
        void SetRawFileInfoList(CRawFileInfoList*) override {}
        void Save(IRSData*) override {}
        void Load(IRSData*) override {}
        int GetType() override { return 0; }

    private:
        std::vector<Spec> m_specs;
    };
    Fixed a({{5, 0, 10}, {20, 100, 10}});
    Fixed b({{20, 105, 10}, {7, 300, 10}});
    CandidateList out;
    // Expected order by value: 20 at 100, 20 at 105, 7 at 300, 5 at 0. The tie goes to sector 100
    // because a is collected before b, and 105 then falls inside 100 to 110.
    CollectRankedCandidates({&a, &b}, 1000, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->startSector, 100);  // equal scores keep their order
    EXPECT_EQ(out[1]->startSector, 105);
    EXPECT_EQ(out[2]->startSector, 300);
    EXPECT_EQ(out[3]->startSector, 0);
    EXPECT_EQ(Chosen(out), (std::vector<uint32_t>{1, 0, 1, 1}));
    // Fixed keeps no pointer to the records it made, so they are freed here.
    for (CSearchedPartitionInfo* c : out) delete c;
}
