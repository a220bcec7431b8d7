// The preview's scroll positions, picture placement and refresh throttle.
#include <gtest/gtest.h>

#include "views/preview/PreviewScroll.h"

using namespace velta::views;

namespace {

TEST(BestFitRect, Examples) {
    // Wider than the window: scaled to its width, inset one pixel, centred in height.
    EXPECT_EQ(BestFitRect(1600, 400, 400, 300), (PixelRect{1, 101, 398, 98}));
    // Taller: scaled to its height.
    EXPECT_EQ(BestFitRect(300, 1200, 400, 300), (PixelRect{163, 1, 73, 298}));
    // A picture that fits is drawn 1:1 and centred, never enlarged.
    EXPECT_EQ(BestFitRect(100, 80, 400, 300), (PixelRect{150, 110, 100, 80}));
    EXPECT_EQ(ActualSizeRect(100, 80, 400, 300, 0, 0).destination, (PixelRect{150, 110, 100, 80}));
    // Actual size of a larger picture: the part from the offsets at the top left.
    const ActualSizePlacement a = ActualSizeRect(1000, 800, 400, 300, 600, 700);
    EXPECT_EQ(a.destination, (PixelRect{0, 100, 400, 100}));
    EXPECT_EQ(a.sourceX, 600);
    EXPECT_EQ(a.sourceY, 700);
    EXPECT_EQ(BestFitRect(10, 10, 0, 0), PixelRect{});
}

TEST(ScrollState, RequestsAndTheLastPosition) {
    ScrollState s;
    s.SetRange(0, 100);
    s.SetPage(10);
    EXPECT_EQ(s.LastPosition(), 91);
    s.SetPosition(s.Requested(SB_LINEUP, 0));
    EXPECT_EQ(s.position, 0);
    s.SetPosition(s.Requested(SB_PAGEDOWN, 0));
    EXPECT_EQ(s.position, 10);
    s.SetPosition(s.Requested(SB_THUMBTRACK, 55));
    EXPECT_EQ(s.position, 55);
    s.SetPosition(s.Requested(SB_BOTTOM, 0));
    EXPECT_EQ(s.position, 91);
    s.SetPosition(s.Requested(SB_LINEDOWN, 0));
    EXPECT_EQ(s.position, 91);
    s.SetPosition(s.Requested(SB_ENDSCROLL, 0));
    EXPECT_EQ(s.position, 91);
    s.SetPosition(s.Requested(SB_TOP, 0));
    EXPECT_EQ(s.position, 0);
    // A page larger than the range is cut to it.
    s.SetPage(500);
    EXPECT_EQ(s.page, 101);
    EXPECT_EQ(s.LastPosition(), 0);
}

TEST(RefreshThrottle, AtMostEveryHundredMillisecondsAcrossTheWrap) {
    RefreshThrottle t;
    t.Mark(0xFFFFFFC0u);
    EXPECT_FALSE(t.Due(0xFFFFFFC0u + 99));
    EXPECT_TRUE(t.Due(0xFFFFFFC0u + 100));  // past the wrap of the tick
}

}  // namespace
