// The state kind and chain a save stores for each place in the wizard, and the checks a stored chain passes before
// a restore follows it.
#include <gtest/gtest.h>

#include "tests/support/ParamName.h"
#include "tests/wizard/scanstate/ScanStateMocks.h"
#include "wizard/scanstate/StateRuns.h"

namespace velta::test {
namespace {

using namespace velta::scanstate;

// Two halves of one round trip are tested with mock controllers. The first links a chain as the
// wizard would, saves it from its last controller and reads back the kind and the list of types.
// The second hands lists of types to the check that decides whether a restore may follow them.
// Between the two, each kind is mapped to the highest controller type a restore reads.
struct KindCase {
    const char* name;
    std::vector<int> live;  // the live chain from its head to the controller saved, mode page first
    uint32_t kind;
    std::vector<int> chain;
};

// The leading kControllerOther never appears in the stored chain. A chain that has only reached
// its first page, such as {0}, is still stored, but with kStateNone and not marked valid.
const KindCase kKindCases[] = {
    {"DeepScanCandidates", {kControllerOther, 0, 1}, kStateCompleteScanPartitions, {0, 1}},
    {"DeepScanFileTree", {kControllerOther, 0, 1, 5}, kStateFileTree, {0, 1, 5}},
    {"RawTreeWithoutCandidates", {kControllerOther, 0, 5}, kStateFileTree, {0, 5}},
    {"DeepScanDevicePage", {kControllerOther, 0}, kStateNone, {0}},
    {"LostPartitions", {kControllerOther, 2, 3}, kStateLostPartitions, {2, 3}},
    {"LostScanCandidates", {kControllerOther, 2, 3, 4}, kStateLostScanPartitions, {2, 3, 4}},
    {"LostFileTree", {kControllerOther, 2, 3, 4, 5}, kStateFileTree, {2, 3, 4, 5}},
    {"LostDiskPage", {kControllerOther, 2}, kStateNone, {2}},
};

struct KindAndChain : ScanStateFixture, ::testing::WithParamInterface<KindCase> {};

TEST_P(KindAndChain, SaveStoresTheKindOfTheSavedControllerAndTheChainFromItsHead) {
    const KindCase& c = GetParam();
    std::vector<MockController> live;
    live.reserve(c.live.size());
    for (int type : c.live) {
        // Only types 0 and 2, the two that can begin a stored chain, carry a scan mode.
        const int mode = type == 0 ? kModeComplete : type == 2 ? kModeLost : kModeNone;
        live.emplace_back(type, mode);
    }
    // The links are pointers into the vector, so they are set only after the last element is in
    // place and nothing can move any more.
    for (size_t i = 1; i < live.size(); ++i) live[i].SetPrevious(&live[i - 1]);
    const std::string path = folder + "/s.rdf";
    // Only the last controller is passed in; the earlier ones are found through the previous
    // links.
    ASSERT_TRUE(SaveRecoveryStatesTo(&live.back(), path, nullptr));
    const StoredState s = ReadStoredState(path);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.valid, c.kind != kStateNone);
    EXPECT_EQ(s.chain, c.chain);
}

INSTANTIATE_TEST_SUITE_P(Places, KindAndChain, ::testing::ValuesIn(kKindCases), ParamName());

TEST(StateKinds, RestoreReadsControllersUpToTheTypeOfTheKind) {
    EXPECT_EQ(HighestTypeForKind(kStateNone), kControllerOther);
    EXPECT_EQ(HighestTypeForKind(kStateCompleteScanPartitions), kControllerCompleteScanPartitionSelect);
    EXPECT_EQ(HighestTypeForKind(kStateFileTree), kControllerFileSelect);
    EXPECT_EQ(HighestTypeForKind(kStateLostPartitions), kControllerLostPartitionSelect);
    EXPECT_EQ(HighestTypeForKind(kStateLostScanPartitions), kControllerLostScanPartitionSelect);
    // An unknown kind is treated like kStateNone.
    EXPECT_EQ(HighestTypeForKind(77), kControllerOther);
}

struct FollowCase {
    const char* name;
    std::vector<int> types;
    int startType;
    bool followable;
};

// Types must rise strictly from the start type, but gaps are allowed: {0, 1, 5} passes. {2, 3, 5}
// rises too, yet fails because the start asked for is 0.
const FollowCase kFollowCases[] = {
    {"DeepScanChain", {0, 1, 5}, 0, true},
    {"LostChain", {2, 3, 4, 5}, 2, true},
    {"StartsWithAnotherController", {1, 5}, 0, false},
    {"LostChainFromTheDeepScanPage", {2, 3, 5}, 0, false},
    {"Empty", {}, 0, false},
    {"ControllerTwice", {0, 1, 1}, 0, false},
    {"LoopBackToTheStart", {0, 1, 0}, 0, false},
    {"Decreasing", {0, 5, 1}, 0, false},
    {"NegativeType", {0, -1}, 0, false},
    {"TypeWithoutController", {0, 1, 6}, 0, false},
};

struct Followable : ::testing::TestWithParam<FollowCase> {};

TEST_P(Followable, OnlyIncreasingChainsFromTheStartControllerAreFollowed) {
    // One mock answers for every valid type, because the check's outcome here turns on whether a
    // controller is found and not on which one.
    MockController any(kControllerFileSelect, kModeNone);
    const ChainControllerLookup lookup = [&](int type) -> IWizardPageController* {
        return type >= 0 && type <= kHighestChainType ? &any : nullptr;
    };
    EXPECT_EQ(ChainIsFollowable(GetParam().types, GetParam().startType, lookup), GetParam().followable);
}

INSTANTIATE_TEST_SUITE_P(Chains, Followable, ::testing::ValuesIn(kFollowCases), ParamName());

}  // namespace
}  // namespace velta::test
