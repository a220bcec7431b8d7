// The sector positions the NTFS searcher keeps as runs: extension in place, counts over a range, the bound.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ntfs/PositionRunList.h"

TEST(NtfsPositionRunList, ExtendsCountsAndBounds) {
    PositionRunList list;
    for (int64_t s : {10, 11, 12, 20, 13, 5, 6, 21}) list.AddPosition(s);
    // 10..13 and 20..21 grew in place; 5..6 went in front although it came late.
    ASSERT_EQ(list.RunCount(), 3u);
    struct Case {
        int64_t a, b, count;
    };
    for (const Case c : {Case{0, 100, 8}, Case{10, 13, 4}, Case{13, 20, 2}, Case{7, 9, 0}, Case{6, 10, 2},
                         Case{21, 21, 1}, Case{30, 20, 0}}) {
        EXPECT_EQ(list.CountPositions(c.a, c.b), c.count) << c.a << ".." << c.b;
    }
    PositionRunList full;
    for (int64_t i = 0; i < static_cast<int64_t>(PositionRunList::kMaxRuns) + 10; ++i) full.AddPosition(2 * i);
    EXPECT_EQ(full.RunCount(), PositionRunList::kMaxRuns);
    full.AddPosition(1);  // extends a kept run even at the bound
    EXPECT_EQ(full.CountPositions(0, 1), 2);
}
