// The region selector of the disk-image wizard: an invalid range, dragging the band and its edges, and a source
// smaller than the track.
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>

#include "views/diskimage/CSectorSelectCtrl.h"

namespace {

// Sets sector ranges on the selector control, by call or with simulated mouse drags, and reads
// them back through GetSectorRange and the geometry of its band and track. The disk size is set
// before the range in each test, because the last valid sector is the size minus one. Ranges
// include both ends, so a source of 1000 sectors runs from 0 to 999.
TEST(SectorSelectCtrl, AnInvalidRangeBecomesTheWholeSourceAndIsNotifiedOnce) {
    CSectorSelectCtrl selector;
    selector.resize(420, 52);
    selector.SetDiskSize(1000);
    int notified = 0;
    QObject::connect(&selector, &CSectorSelectCtrl::selectionChanged, [&] { ++notified; });
    struct Case {
        uint64_t first;
        uint64_t last;
        bool reset;
    };
    // 0..1000 ends one past the last sector and 1000..1000 lies wholly outside, while 999..999 is
    // a valid range of one sector. The value 2 to the power 63 would turn negative in a signed
    // comparison and seem to lie before 999.
    for (const Case& c : {Case{10, 5, true}, Case{0, 1000, true}, Case{1000, 1000, true}, Case{uint64_t{1} << 63, 999, true},
                          Case{100, 900, false}, Case{999, 999, false}}) {
        // Cleared for each case, since the connected lambda goes on counting across the loop.
        notified = 0;
        selector.SetSectorRange(c.first, c.last);
        uint64_t first = 0, last = 0;
        selector.GetSectorRange(first, last);
        EXPECT_EQ(notified, c.reset ? 1 : 0) << c.first << ".." << c.last;
        if (c.reset) {
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(last, 999u);
            EXPECT_EQ(selector.Band(), selector.Track());
        }
    }
}

TEST(SectorSelectCtrl, DraggingTheBandKeepsItsSectorsAndEdgesNeverCross) {
    CSectorSelectCtrl selector;
    selector.resize(420, 52);
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    selector.SetDiskSize(1000000);
    selector.SetSectorRange(100000, 300001);
    uint64_t first = 0, last = 0;
    const QPoint start = selector.Band().center();
    QTest::mousePress(&selector, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&selector, start + QPoint(37, 0));
    QTest::mouseRelease(&selector, Qt::LeftButton, Qt::NoModifier, start + QPoint(37, 0));
    selector.GetSectorRange(first, last);
    // The distance 300001 - 100000 = 200001 must survive exactly, though one pixel covers more
    // than 2000 sectors here; working out both ends again from pixels would change it.
    EXPECT_EQ(last - first, 200001u);
    EXPECT_GT(first, 100000u);

    // The left edge dragged far right stops at the right edge.
    const QPoint handle = selector.LeftHandle().center();
    QTest::mousePress(&selector, Qt::LeftButton, Qt::NoModifier, handle);
    // A move of 1000 pixels goes far beyond the 420-pixel control, so the edge has to be held
    // back.
    QTest::mouseMove(&selector, handle + QPoint(1000, 0));
    QTest::mouseRelease(&selector, Qt::LeftButton, Qt::NoModifier, handle + QPoint(1000, 0));
    // This comparison holds as long as the width of the band is not negative.
    EXPECT_LE(selector.Band().left(), selector.Band().left() + selector.Band().width());
    selector.GetSectorRange(first, last);
    EXPECT_LE(first, last);
    EXPECT_LE(last, 999999u);
}

TEST(SectorSelectCtrl, ASourceSmallerThanTheTrackFillsTheTrack) {
    CSectorSelectCtrl selector;
    selector.resize(420, 52);
    selector.SetDiskSize(50);
    EXPECT_LT(selector.SectorsPerPixel(), 1.0);
    selector.SetSectorRange(0, 49);
    EXPECT_EQ(selector.Band(), selector.Track());
    // The start values differ from the expected 0 and 49, so the checks pass only if
    // GetSectorRange writes both.
    uint64_t first = 1, last = 0;
    selector.GetSectorRange(first, last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 49u);
}

}  // namespace
