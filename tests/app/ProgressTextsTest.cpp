// The progress dialogs' arithmetic and texts: times, sizes, percentages, scales and estimates at their edges,
// the save result's look and the cut of a long path.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>

#include "app/dialogs/ProgressTexts.h"

namespace {

// Checks the progress dialogs' calculations and texts as plain functions, without opening a
// window. Each case feeds a function fixed numbers and compares the exact result, mostly where a
// division by zero, a 64-bit overflow or a rounding step could go wrong. The argument order
// differs between functions: the remaining-time ones take the total first, PercentDone and
// RecoveryBarPos the amount done.
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kTiB = uint64_t{1} << 40;

// Part seconds are dropped, not rounded: 59999 ms is still 59 seconds. Hours do not wrap at a day
// or at 100.
TEST(ProgressTexts, ElapsedTextRunsPastTwoDigitsOfHours) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {59999, "00:00:59"},
        {60000, "00:01:00"},
        {3599999, "00:59:59"},
        {3600000, "01:00:00"},
        {100ull * 3600000, "100:00:00"},
        {100ull * 3600000 + 61000, "100:01:01"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(ElapsedText(ms), text) << ms;
    // HmsText takes seconds, 3661 = 3600 + 60 + 1, and pads each part; HmsShortText takes the
    // three parts and does not pad.
    EXPECT_EQ(HmsText(3661), "01:01:01");
    EXPECT_EQ(HmsShortText(0, 1, 0), "0:1:0");
}

TEST(ProgressTexts, RemainingTimeNeverOverflowsNorGoesNegative) {
    struct Case {
        uint64_t total, done, elapsedMs, seconds;
    };
    // The estimate is (total - done) x elapsed / done / 1000: 50 x 10000 / 50 / 1000 = 10. Nothing
    // done, or nothing left, gives 0. With 8 TiB left after ten hours the product passes 64 bits,
    // yet the result must be 36000. In the last row even the result would not fit, and it stops at
    // half the range.
    const Case cases[] = {
        {100, 50, 10000, 10},
        {100, 0, 10000, 0},
        {100, 100, 10000, 0},
        {100, 150, 10000, 0},  // done past total (counted before the undone bytes came back)
        // 16 TiB after ten hours with one byte to go: the plain 64-bit product would wrap.
        {16 * kTiB, 16 * kTiB - 1, 36000000, 0},
        {16 * kTiB, 8 * kTiB, 36000000, 36000},
        {UINT64_MAX, 1, UINT64_MAX, UINT64_MAX / 2},
    };
    for (const Case& c : cases) EXPECT_EQ(RemainingSeconds(c.total, c.done, c.elapsedMs), c.seconds) << c.total << " " << c.done;
}

TEST(ProgressTexts, PercentIsClampedTo100) {
    // An empty total counts as finished.
    EXPECT_EQ(PercentDone(0, 0), 100);
    EXPECT_EQ(PercentDone(0, 10), 0);
    EXPECT_EQ(PercentDone(5, 10), 50);
    EXPECT_EQ(PercentDone(11, 10), 100);
    // Multiplying by 100 first would wrap here. The result is cut down, so 100 is not shown before
    // the end.
    EXPECT_EQ(PercentDone(UINT64_MAX - 1, UINT64_MAX), 99);
}

TEST(ProgressTexts, RecoverySizesAndBarSteps) {
    EXPECT_EQ(RecoverySizeText(0), "0 Byte");
    EXPECT_EQ(RecoverySizeText(1023), "1023 Byte");
    EXPECT_EQ(RecoverySizeText(1024), "1.00 KB");
    EXPECT_EQ(RecoverySizeText(1 << 20), "1.00 MB");
    EXPECT_EQ(RecoverySizeText(kGiB), "1.00 GB");
    // GB is the largest unit: 5 TiB is 5 x 1024 GB.
    EXPECT_EQ(RecoverySizeText(5 * kTiB), "5120.00 GB");

    EXPECT_EQ(RecoveryBarUpper(0), 1);
    EXPECT_EQ(RecoveryBarPos(0, 0), 1);  // nothing to copy shows a full bar
    EXPECT_EQ(RecoveryBarUpper(kGiB - 1), static_cast<int>(kGiB - 1));
    // The bar's range is an int, and 2 GiB in bytes does not fit, so it counts in MiB: 2048 steps.
    // Position and upper end must use the same unit, as the next line shows with 1024 for half.
    EXPECT_EQ(RecoveryBarUpper(2 * kGiB), 2048);
    EXPECT_EQ(RecoveryBarPos(kGiB, 2 * kGiB), 1024);
    EXPECT_EQ(RecoveryBarPos(3 * kGiB, 2 * kGiB), 2048);
    // Even in MiB this is too large, so the range is capped.
    EXPECT_EQ(RecoveryBarUpper(UINT64_MAX), INT32_MAX);
}

TEST(ProgressTexts, RemainingTextsWaitForTheFirstEstimate) {
    EXPECT_EQ(RecoveryRemainingText(100, 50, 4999), "Calculating...");
    EXPECT_EQ(RecoveryRemainingText(100, 0, 60000), "Calculating...");
    // 50 x 5000 / 50 is 5 seconds, plus one. One millisecond earlier the estimate is still
    // withheld.
    EXPECT_EQ(RecoveryRemainingText(100, 50, 5000), "00:00:06");
    EXPECT_EQ(RecoveryRemainingText(100, 100, 5000), "00:00:01");  // at least one second once shown
    EXPECT_EQ(LostSearchRemainingText(100, 50, 4999), "Calculating...");
    EXPECT_EQ(LostSearchRemainingText(100, 0, 60000), "Calculating...");
    EXPECT_EQ(LostSearchRemainingText(100, 50, 5000), "00:00:06");
    EXPECT_EQ(LostSearchRemainingText(100, 150, 60000), "00:00:01");  // done past the end does not wrap
    EXPECT_EQ(LostSearchRemainingText(1000, 10, 60000), "01:39:01");  // 990 x 60000 / 10 / 1000, plus one
    EXPECT_EQ(SingleFileRemainingText(100, 50, 499), "Calculating...");
    // The single-file text waits half a second instead of five, and with nothing copied it shows
    // zero rather than "Calculating...".
    EXPECT_EQ(SingleFileRemainingText(100, 0, 500), "00:00:00");
    EXPECT_EQ(SingleFileRemainingText(100, 50, 2000), "00:00:03");
}

// The scale is the smallest power of ten that brings the truncated quotient to 1000 or less. 10001
// / 10 is 1000, so 10 is enough; 10010 / 10 is 1001, so it becomes 100. Empty and negative spans
// give 1, which is fit to divide by.
TEST(ProgressTexts, CalcProgressScaleKeepsTheBarAtMost1000Steps) {
    const std::pair<int64_t, uint64_t> cases[] = {
        {-5, 1}, {0, 1}, {1000, 1}, {1001, 10}, {10000, 10}, {10001, 10}, {10010, 100}, {1000000, 1000}, {INT64_MAX, 10000000000000000ull},
    };
    for (const auto& [span, scale] : cases) {
        EXPECT_EQ(CalcProgressScale(span), scale) << span;
        // A negative span would turn into a huge number in the cast.
        if (span > 0) {
            EXPECT_LE(static_cast<uint64_t>(span) / scale, 1000u) << span;
        }
    }
}

TEST(ProgressTexts, SearchEstimateIsIntegerAndWaitsForAPosition) {
    // -1 means no estimate yet, which differs from 0, nothing left.
    EXPECT_EQ(EstimateRemainingMs(100, 0, 5000), -1);
    EXPECT_EQ(EstimateRemainingMs(100, 50, 5000), 5000);
    EXPECT_EQ(EstimateRemainingMs(100, 30, 1050), 2300);  // (70 x 10 / 30) x 100 with the divisions truncated
    EXPECT_EQ(EstimateRemainingMs(100, 100, 5000), 0);
    EXPECT_EQ(EstimateRemainingMs(100, 150, 5000), 0);
}

TEST(ProgressTexts, SaveResultLookByCounts) {
    struct Case {
        int recovered, toRecover, sentence, bitmap;
        const char* count;
    };
    // A partial result shares its bitmap with a full one and differs in the sentence; the other
    // bitmap appears when nothing was recovered.
    const Case cases[] = {
        {0, 5, 220, 539, "total recovered files:0"},
        {5, 5, 285, 538, "total recovered files:5"},
        {3, 5, 221, 538, "total recovered files:3"},
    };
    for (const Case& c : cases) {
        const SaveResultLook look = SaveResultFor(c.recovered, c.toRecover);
        EXPECT_EQ(look.sentenceId, c.sentence);
        EXPECT_EQ(look.bitmapId, c.bitmap);
        EXPECT_EQ(look.countText, c.count);
    }
}

TEST(ProgressTexts, DisplayPathCutsByCharactersNeverInsideOne) {
    const std::string forty(40, 'a');
    EXPECT_EQ(DisplayPath(forty), forty);
    EXPECT_EQ(DisplayPath(forty + "b"), forty + ". . .");
    // 39 plain characters, then a two-byte one at position 40, then one more.
    const std::string accented = std::string(39, 'a') + "\xc3\xa9" + "z";
    const std::string shown = DisplayPath(accented);
    EXPECT_EQ(shown, std::string(39, 'a') + "\xc3\xa9" + ". . .");
    // A cut inside a character would leave invalid UTF-8, which QString replaces, so the round
    // trip would not give the same bytes.
    EXPECT_TRUE(QString::fromUtf8(shown.c_str()).toUtf8().toStdString() == shown);
    // A path of 40 characters but more bytes is shown whole.
    const std::string wide = std::string(38, 'a') + "\xe2\x82\xac\xe2\x82\xac";
    // 38 letters and two three-byte characters make 44 bytes but 40 characters, exactly the limit.
    EXPECT_EQ(DisplayPath(wide), wide);
}

TEST(ProgressTexts, BarStateFollowsTheControl) {
    BarState bar;
    bar.SetRange32(0, 100);
    bar.step = 1;
    for (int i = 0; i < 100; ++i) bar.StepIt();
    EXPECT_EQ(bar.pos, 100);
    bar.StepIt();  // past the end it starts over
    // Step 101 overshoots the range by one, and the bar lands on that 1. SetPos below does not
    // wrap: 500 stops at the upper end.
    EXPECT_EQ(bar.pos, 1);
    bar.SetPos(500);
    EXPECT_EQ(bar.pos, 100);
    // An empty range must hold the position at 0 without dividing or wrapping by its length.
    bar.SetRange32(0, 0);
    bar.SetPos(bar.upper);
    EXPECT_EQ(bar.pos, 0);
}

}  // namespace
