// The cluster-use map: used or free by unit, and used wherever it knows nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/model/CClusterUseBitMap.h"

TEST(ClusterUseBitMap, AnswersByUnit) {
    // Units 0..39 at sector 1000, 4 sectors each; units 0, 5 and 39 used.
    std::vector<uint32_t> bits(2, 0);
    bits[0] = 1u | 1u << 5;
    bits[1] = 1u << 7;
    CClusterUseBitMap map(bits.data(), 1000, 4, 40);
    struct { int64_t sector; bool used; } cases[] = {
        {0, true}, {999, true}, {-5, true},           // before the data area
        {1000, true}, {1003, true}, {1004, false},    // unit 0 used, unit 1 free
        {1020, true}, {1024, false},                  // units 5 and 6
        {1000 + 39 * 4, true}, {1000 + 38 * 4, false},  // last unit
        {1000 + 40 * 4, true}, {INT64_MAX, true},     // past the count
    };
    for (const auto& c : cases) EXPECT_EQ(map.IsClusterUsed(c.sector), c.used) << c.sector;
    CClusterUseBitMap noClusters(bits.data(), 1000, 0, 40);
    EXPECT_TRUE(noClusters.IsClusterUsed(10));
    EXPECT_FALSE(noClusters.IsClusterUsed(2000));
}
