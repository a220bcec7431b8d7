// The analyser table: which analysers serve a type and in what order, the selection, the length rules and the
// fuzz families.
#include "raw/RawAnalyserRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/model/CScanSettings.h"

namespace {

std::vector<int> Codes(const RawAnalyserList& list) {
    std::vector<int> out;
    for (const auto& a : list) out.push_back(a->typeCode);
    return out;
}

}  // namespace

TEST(RawAnalyserRegistry, OrderFollowsTheSelection) {
    RawAnalyserList list;
    CreateAllRawAnalysers(list);
    // Types served by another analyser than their own code's, and types no analyser serves.
    const std::vector<std::pair<uint32_t, std::vector<int>>> rules = {
        {5, {57}}, {37, {37, 37}}, {4, {67}}, {10, {67}}, {77, {67}}, {21, {39}}, {23, {}}, {30, {}}, {40, {40}},
        // A compound file is tried before the type's own analyser.
        {24, {55, 24}}, {78, {55, 78}}, {71, {55, 78}},
    };
    for (const auto& [code, served] : rules) {
        RawAnalyserList one;
        CreateRawAnalysersForType(code, one);
        EXPECT_EQ(Codes(one), served) << "type " << code;
    }
    // The users' signatures come last in the table; a selection of every type asks them too.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back()->typeCode, -1);
    RefreshRawAnalyserRegistry(list, &GetScanSettings()->selectedRawTypes);
    EXPECT_GE(std::count_if(list.begin(), list.end(), [](const auto& a) { return a->typeCode == -1; }), 1);
    const std::vector<uint32_t> repeated = {50, 40, 50, 23, 30};
    RefreshRawAnalyserRegistry(list, &repeated);
    EXPECT_EQ(Codes(list), (std::vector<int>{50, 40, 50}));
    const std::vector<uint32_t> none;
    RefreshRawAnalyserRegistry(list, &none);
    EXPECT_TRUE(list.empty());
    RefreshRawAnalyserRegistry(list, nullptr);
    EXPECT_TRUE(list.empty());
    RefreshRawAnalyserRegistry(list, &repeated);
    EXPECT_EQ(FindRawAnalyser(list, 40), list[1].get());
    EXPECT_EQ(FindRawAnalyser(list, 2), nullptr);
}

TEST(RawAnalyserRegistry, LengthRulesAndFuzzFamilies) {
    // Long movies and APE audio are measured over the whole device; the RIFF forms' hits are not.
    for (uint32_t type : {2u, 7u, 48u, 50u, 53u}) EXPECT_TRUE(RawTypeMeasuredOnlyOnDevice(type)) << type;
    for (uint32_t type : {0u, 10u, 40u, 52u, 67u, 77u, 1000u}) EXPECT_FALSE(RawTypeMeasuredOnlyOnDevice(type)) << type;
    // Archives and long recordings keep their length past the maximum; the RIFF analyser's do not.
    for (int code : {2, 33, 45, 48, 50, 53, 66, 68, 81}) EXPECT_TRUE(RawAnalyserKeepsLongLength(code)) << code;
    for (int code : {-1, 7, 40, 67, 84}) EXPECT_FALSE(RawAnalyserKeepsLongLength(code)) << code;
    // A family fuzz target over no analyser would pass without fuzzing anything.
    for (RawFormatFamily family : {RawFormatFamily::kPictures, RawFormatFamily::kAudioVideo, RawFormatFamily::kContainers,
                                   RawFormatFamily::kDocuments, RawFormatFamily::kDrawings}) {
        RawAnalyserList members;
        CreateRawAnalysersOfFamily(family, members);
        EXPECT_FALSE(members.empty()) << static_cast<int>(family);
    }
}
