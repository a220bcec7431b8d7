// The partition layout: which band each partition takes (touching ranges overlap), where its box lies, removal
// that closes up the bands, the frame's geometry with and without bands, and the colours a user sees.
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

#include "support/ParamName.h"
#include "views/partitions/CPartitionLayoutFrame.h"
#include "views/partitions/PartitionBands.h"

namespace {

// Stacks partitions with sector ranges into horizontal bands, scales their boxes to pixels and
// checks the resulting geometry and colours. The band tests add infos built by Box to a
// PartitionBands, call Layout to set the rectangles and look partitions up again with BandOf. The
// frame tests add boxes through the frame's view and read geometry, titles or grabbed pixels.
// Layout has to run before a rectangle is read, because it depends on the band's place and the
// view's width.
PartitionBoxInfo Box(uint64_t first, uint64_t end, uint32_t fs = 1, double rank = 0.5) {
    PartitionBoxInfo b;
    b.firstSector = first;
    b.endSector = end;
    b.fileSystem = fs;
    b.rank = rank;
    return b;
}

// Returns the first band holding a box that SamePartition matches, or -1. The match goes by
// partition and not by object, so a freshly built Box finds one added earlier, and equal ranges
// all report the same band.
int BandOf(const PartitionBands& bands, const PartitionBoxInfo& info) {
    for (size_t i = 0; i < bands.Rows().size(); ++i) {
        for (const auto& box : bands.Rows()[i]->boxes) {
            if (SamePartition(box->info, info)) return static_cast<int>(i);
        }
    }
    return -1;
}

// The two vectors run in parallel: bands[i] is the band expected for ranges[i], so they need the
// same length.
struct BandCase {
    const char* name;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    std::vector<int> bands;
};

class PartitionBandAssignment : public ::testing::TestWithParam<BandCase> {};

TEST_P(PartitionBandAssignment, PutsEachPartitionInTheFirstBandWithoutOverlap) {
    PartitionBands bands;
    bands.SetTotalSectors(1000);
    for (const auto& [first, end] : GetParam().ranges) bands.Add(Box(first, end));
    for (size_t i = 0; i < GetParam().ranges.size(); ++i) {
        EXPECT_EQ(BandOf(bands, Box(GetParam().ranges[i].first, GetParam().ranges[i].second)), GetParam().bands[i]) << i;
    }
    // Layout starts at top 0 with a width of 500 and returns the height used, which depends on the
    // number of bands and not on the width.
    const int height = bands.Layout(0, 500);
    EXPECT_EQ(height, static_cast<int>(bands.Rows().size()) * kPartitionBandHeight);
}

// End sectors are inclusive: 0-100 and 100-200 share sector 100, while 0-99 and 100-200 share
// none. In LaterRangeFitsTheFirstBand, 60-100 meets 40-90 in band 1 but not 0-50 in band 0, so it
// returns to band 0.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PartitionBandAssignment,
    ::testing::Values(BandCase{"TouchingRangesTakeTwoBands", {{0, 100}, {100, 200}}, {0, 1}},
                      BandCase{"AdjacentRangesShareABand", {{0, 99}, {100, 200}}, {0, 0}},
                      BandCase{"ContainedRangesGoBelow", {{0, 999}, {10, 20}, {30, 40}}, {0, 1, 1}},
                      BandCase{"LaterRangeFitsTheFirstBand", {{0, 50}, {40, 90}, {60, 100}}, {0, 1, 0}},
                      BandCase{"SameRangeThreeTimes", {{5, 6}, {5, 6}, {5, 6}}, {0, 0, 0}}),
    velta::test::ParamName());

struct RectCase {
    const char* name;
    int bandWidth;
    uint64_t first, end, total;
    QRect box;
};

class PartitionBoxPlacement : public ::testing::TestWithParam<RectCase> {};

TEST_P(PartitionBoxPlacement, ScalesTheRangeToTheBand) {
    const RectCase& c = GetParam();
    // Edges are sector * width / total, truncated, then moved in by 3 pixels. For 1 to 2 of 3
    // sectors on 100 pixels the edges are 33 and 66, giving left 36 and width 27. Boxes 3 or 4
    // pixels wide skip the horizontal inset, a zero total gives width 0, and edges far past the
    // end stop at 1 << 30.
    EXPECT_EQ(PartitionBoxRect(QRect(0, 80, c.bandWidth, 80), c.first, c.end, c.total), c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PartitionBoxPlacement,
    ::testing::Values(RectCase{"HalfTheDisk", 1000, 0, 500, 1000, QRect(3, 83, 494, 74)},
                      RectCase{"EdgesTruncate", 100, 1, 2, 3, QRect(36, 83, 27, 74)},
                      RectCase{"NarrowBoxKeepsItsWidth", 1000, 0, 3, 1000, QRect(0, 83, 3, 74)},
                      RectCase{"FourPixelsKeepTheirWidth", 1000, 10, 14, 1000, QRect(10, 83, 4, 74)},
                      RectCase{"NoTotalGivesAnEmptyBox", 1000, 10, 500, 0, QRect(0, 83, 0, 74)},
                      RectCase{"FarBeyondTheDiskEnd", 1000, 1000000000000, 2000000000000, 1000, QRect(1 << 30, 83, 0, 74)}),
    velta::test::ParamName());

TEST(PartitionLayout, TitleStripNeedsMoreThanEightPixels) {
    // The strip is inset 4 pixels on each side, so width 8 leaves nothing and width 9 leaves 1.
    // The body starts 16 pixels down and stops 4 above the bottom: 74 - 16 - 4 = 54.
    EXPECT_TRUE(PartitionBoxTitleStrip(QRect(0, 0, 8, 74)).isEmpty());
    EXPECT_EQ(PartitionBoxTitleStrip(QRect(0, 0, 9, 74)), QRect(4, 4, 1, 8));
    EXPECT_EQ(PartitionBoxBody(QRect(10, 3, 100, 74)), QRect(14, 19, 92, 54));
}

TEST(PartitionLayout, RemovingTheOnlyBoxOfABandMovesTheOthersUp) {
    PartitionBands bands;
    bands.SetTotalSectors(1000);
    // Add returns true when it opens a new band. Here 200-300 fits beside 0-100 in band 0, while
    // 60-70 overlaps a box in both existing bands and opens a third.
    EXPECT_TRUE(bands.Add(Box(0, 100)));
    EXPECT_TRUE(bands.Add(Box(50, 150)));
    EXPECT_FALSE(bands.Add(Box(200, 300)));
    EXPECT_TRUE(bands.Add(Box(60, 70)));
    bands.Layout(0, 1000);
    ASSERT_EQ(bands.Rows().size(), 3u);

    // The name is no part of a partition's identity, so this renamed copy still removes the 0-100
    // box.
    PartitionBoxInfo renamed = Box(0, 100);
    std::snprintf(renamed.name, sizeof renamed.name, "%s", "another name");
    EXPECT_FALSE(bands.Remove(renamed)) << "band 0 keeps the 200-300 box";
    EXPECT_EQ(BandOf(bands, Box(0, 100)), -1);
    // Band 0 is empty after this, so bands 1 and 2 become 0 and 1. Their rectangles are read after
    // a new Layout.
    EXPECT_TRUE(bands.Remove(Box(200, 300)));
    bands.Layout(0, 1000);
    ASSERT_EQ(bands.Rows().size(), 2u);
    EXPECT_EQ(BandOf(bands, Box(50, 150)), 0);
    EXPECT_EQ(BandOf(bands, Box(60, 70)), 1);
    EXPECT_EQ(bands.Rows()[0]->rect.top(), 0);
    EXPECT_EQ(bands.Rows()[0]->boxes[0]->rect, PartitionBoxRect(QRect(0, 0, 1000, 80), 50, 150, 1000));
    // Remove also returns false when nothing matches, not just when the band keeps other boxes.
    EXPECT_FALSE(bands.Remove(Box(50, 150, 3))) << "another file system is another partition";
}

TEST(PartitionLayout, FrameSizesTheViewToItsBands) {
    CPartitionLayoutFrame frame;
    frame.resize(600, 300);
    // 196608 sectors of 512 bytes are 100663296 bytes, shown as 96.00 MB.
    frame.SetLayoutDevice({"mbr.img", kLayoutImageFile, 196608});
    frame.RecalcLayout();
    EXPECT_EQ(frame.Title(), "Partitions layout on the disk image \"mbr.img\":");
    EXPECT_EQ(frame.SizeText(), "Size: 96.00 MB");
    EXPECT_EQ(frame.DeviceBitmapId(), 353);
    // Without a partition the view still has the height of one band.
    EXPECT_EQ(frame.View().geometry(), QRect(99, 19, 500, 80));
    EXPECT_EQ(frame.HeaderHeight(), 80);

    AddPartitionBox(frame.View(), Box(0, 1000));
    AddPartitionBox(frame.View(), Box(500, 2000));
    EXPECT_EQ(frame.View().TotalHeight(), 160);
    EXPECT_EQ(frame.View().geometry(), QRect(99, 19, 500, 160));
    EXPECT_EQ(frame.HeaderHeight(), 160);
    // These four ranges overlap each other and both earlier boxes, so there are six bands, 480
    // pixels high. The frame leaves 300 - 19 - 1 = 280 for the view.
    for (int i = 0; i < 4; ++i) AddPartitionBox(frame.View(), Box(10 + static_cast<uint64_t>(i), 3000));
    EXPECT_EQ(frame.View().geometry(), QRect(99, 19, 500, 280)) << "the view stops at the frame's height";

    frame.SetLayoutDevice({"sdb", kLayoutUsbDisk, 1});
    EXPECT_EQ(frame.Title(), "Partitions layout on the disk \"sdb\":");
    EXPECT_EQ(frame.DeviceBitmapId(), 358);
    frame.SetLayoutDevice({"C", kLayoutPartition, 1});
    EXPECT_EQ(frame.Title(), "Partitions layout on the partition \"C\":");
    EXPECT_EQ(frame.DeviceBitmapId(), 212);
}

TEST(PartitionLayout, BoxesShowTheirColours) {
    CPartitionLayoutFrame frame;
    frame.resize(600, 200);
    frame.SetLayoutDevice({"disk", kLayoutDisk, 1000});
    frame.show();
    QApplication::processEvents();
    CPartitionLayoutView& view = frame.View();
    AddPartitionBox(view, Box(0, 499));
    AddPartitionBox(view, Box(900, 921));  // 10 pixels: no title strip, no body
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QRect wide = view.Bands().Rows()[0]->boxes[0]->rect;
    const QRect narrow = view.Bands().Rows()[0]->boxes[1]->rect;
    // On a 500 pixel view, sectors 900 and 921 fall at 450 and 460. The inset of 3 on both sides
    // leaves 4.
    ASSERT_EQ(narrow.width(), 4);
    const QColor fill(196, 206, 219), strip(84, 151, 84), body(236, 240, 244), ground(146, 170, 203), edge(58, 60, 75);
    // The sample points follow the insets: 2 pixels in lies between the edge and the strip, 6 down
    // lies inside the strip, and 6 from the lower right corner lies inside the body.
    EXPECT_EQ(shot.pixelColor(wide.left() + 2, wide.center().y()), fill);
    EXPECT_EQ(shot.pixelColor(wide.left(), wide.center().y()), edge);
    EXPECT_EQ(shot.pixelColor(wide.center().x(), wide.top() + 6), strip);
    EXPECT_EQ(shot.pixelColor(wide.right() - 6, wide.bottom() - 6), body);
    EXPECT_EQ(shot.pixelColor(narrow.center()), fill);
    EXPECT_EQ(shot.pixelColor(narrow.center().x(), narrow.top() + 6), fill);
    EXPECT_EQ(shot.pixelColor(wide.right() + 20, 40), ground);

    // The whole frame is grabbed here because both points lie outside the view, which begins at x
    // 99 and y 19.
    const QImage framed = frame.grab().toImage();
    EXPECT_EQ(framed.pixelColor(95, 60), QColor(198, 208, 221)) << "device header";
    EXPECT_EQ(framed.pixelColor(300, 10), QColor(239, 239, 247)) << "title ground";
}

}  // namespace
