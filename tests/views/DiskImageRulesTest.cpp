// The disk-image wizards' rules without a window: the ".edi" rule, the summary's texts, the compression and slice
// tables, the remaining time, the write probe, and the slice list's parsing, checking and atomic rewrite.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "views/diskimage/CSliceTable.h"
#include "views/diskimage/DestinationSpace.h"
#include "views/diskimage/DiskImageTexts.h"
#include "views/diskimage/SliceListFile.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

// The ending is compared with its case, so "/t/img.EDI" gets a second one. Length counts as well:
// the five characters of "a.edi" are not taken as a finished path, while the eight of "/t/x.edi"
// are.
TEST(DiskImageTexts, ImagePathRuleAppendsEdiUnlessItEndsInExactlyEdi) {
    EXPECT_EQ(ImageFilePath("/t/img"), "/t/img.edi");
    EXPECT_EQ(ImageFilePath("/t/img.EDI"), "/t/img.EDI.edi");
    EXPECT_EQ(ImageFilePath("a.edi"), "a.edi.edi") << "shorter than 7 characters";
    EXPECT_EQ(ImageFilePath("/t/x.edi"), "/t/x.edi");
    // Starts true so that the check after the two pattern calls proves the function clears the
    // flag itself.
    bool tooLong = true;
    EXPECT_EQ(BrowsedImagePath("*", tooLong), "") << "the chooser's pattern is not a path";
    EXPECT_EQ(BrowsedImagePath("*.edi", tooLong), "");
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(BrowsedImagePath("/t/b", tooLong), "/t/b.edi");
    // A path of 201 characters gives the same empty result as the chooser's pattern, so a caller
    // has to read the flag to tell "too long" from "no path".
    EXPECT_EQ(BrowsedImagePath("/" + std::string(200, 'a'), tooLong), "");
    EXPECT_TRUE(tooLong);
}

TEST(DiskImageTexts, SummaryTexts) {
    // Sizes come in as counts of 512-byte sectors, 2048 to the megabyte: 2^32 sectors are 2048 GB,
    // and 1000000 / 2048 = 488.28 is cut to 488. The two spaces before the unit belong to the
    // text.
    EXPECT_EQ(SummarySizeText(uint64_t{1} << 32), "2048  GB") << "2 TiB";
    EXPECT_EQ(SummarySizeText(1000000), "488  MB");
    EXPECT_EQ(SummarySizeText(2047), "0  MB") << "whole megabytes, rounded down";
    EXPECT_EQ(RegionText(0, 131071), "0---131071   Sectors");
    const std::string path31 = "/tmp/abcdefghijklmnopqrstuvwxyz";
    // Pins the sample at one character past the limit, so the two checks below stand on either
    // side of it: 31 characters become 30 and six dots, 30 stay whole.
    ASSERT_EQ(path31.size(), 31u);
    EXPECT_EQ(SummaryPathText(path31), path31.substr(0, 30) + "......");
    EXPECT_EQ(SummaryPathText(path31.substr(0, 30)), path31.substr(0, 30));
    EXPECT_EQ(CompressionLevelText(-1), "None");
    EXPECT_EQ(CompressionLevelText(5), "Normal");
    // A level outside the table gives an empty text instead of a nearby name.
    EXPECT_EQ(CompressionLevelText(3), "");
    // One long caption, two limits: the welcome page shows 25 characters and three dots, while the
    // stored copy keeps 259 characters. The run page has its own limit of 40 with nine dots.
    const std::string caption(700, 'c');
    EXPECT_EQ(WelcomeCaption(caption), std::string(25, 'c') + "...");
    EXPECT_EQ(StoredCaption(caption).size(), 259u);
    EXPECT_EQ(RunPathText(std::string(41, 'p')), std::string(40, 'p') + ".........");
}

TEST(DiskImageTexts, CompressionAndSliceTables) {
    struct Level {
        bool compress;
        int index;
        int method;
        int level;
    };
    // With compression off the index is ignored: index 2 still gives method 0 and level -1. With
    // it on, indexes 0, 1 and 2 give levels 1, 5 and 9, all with method 2.
    for (const Level& c : {Level{false, 2, 0, -1}, Level{true, 0, 2, 1}, Level{true, 1, 2, 5}, Level{true, 2, 2, 9}}) {
        const CompressionChoice got = CompressionFor(c.compress, c.index);
        EXPECT_EQ(got.method, c.method) << c.index;
        EXPECT_EQ(got.level, c.level) << c.index;
    }
    // Without splitting the index is ignored too, and the result is the same as for the largest
    // choice.
    EXPECT_EQ(SliceSectorsFor(false, 3), 0x7FFFF8u);
    EXPECT_EQ(SliceSectorsFor(true, 0), 0x7FFFF8u) << "4G is 4 GiB less 4 KiB";
    // In sectors of 512 bytes, 0x400000 is 2 GiB, 0x200000 is 1 GiB and 0x140000 is 640 MiB.
    EXPECT_EQ(SliceSectorsFor(true, 1), 0x400000u);
    EXPECT_EQ(SliceSectorsFor(true, 2), 0x200000u);
    EXPECT_EQ(SliceSectorsFor(true, 3), 0x140000u);
}

// The remaining time is elapsed * (total - done) / done in milliseconds, cut to seconds, plus one:
// 50 of 100 after 10000 ms leaves 10 s, shown as 11. No figure appears before the first unit is
// done or before 5000 ms have passed. The last row's product, (2^32 - 2) * (2^32 - 1), just fits
// an unsigned 64-bit number. The first-block estimate adds no second and does not pad: 8388608 s
// is 2330:10:8.
TEST(DiskImageTexts, RemainingTimeAndFirstBlockEstimate) {
    struct Row {
        uint64_t total;
        int64_t done;
        uint64_t elapsed;
        const char* text;
    };
    for (const Row& r : {Row{100, 0, 6000, "Calculating..."}, Row{100, 10, 4999, "Calculating..."},
                         Row{100, 50, 10000, "00:00:11"}, Row{100, 100, 60000, "00:00:01"},
                         Row{3600, 1, 5000, "04:59:56"}, Row{0xFFFFFFFF, 1, 0xFFFFFFFF, "5124095572451:17:30"}}) {
        EXPECT_EQ(RemainingTimeText(r.total, r.done, r.elapsed), r.text) << r.total << " " << r.done << " " << r.elapsed;
    }
    // 1 TiB in blocks of 128 KiB with a first block of one second: past 2^32 ms, which 32 bits would wrap.
    EXPECT_EQ(FirstBlockEstimateText(1000, 8388608), "2330:10:8");
    // The two arguments are the first and last sector, both included. Eight blocks (0 to 2047)
    // still give 0, and 0 to 20480, one sector more than 10 MiB, gives 10.
    EXPECT_EQ(FreeSpaceWatchFor(0, 255), 0u) << "one block: no watch";
    EXPECT_EQ(FreeSpaceWatchFor(0, 2047), 0u);
    EXPECT_EQ(FreeSpaceWatchFor(0, 20480), 10u);
}

// The probe answers whether a destination can be written by making and removing a file of its own
// in the same folder, at the name ProbePathFor gives, so the destination itself is left alone.
TEST(DestinationProbe, NeverOpensWhatIsAlreadyThere) {
    const std::string dir = ScratchDir("diskimage-probe");
    EXPECT_FALSE(ProbeWritable(dir + "/missing/x.edi")) << "a folder that does not exist";
    EXPECT_FALSE(ProbeWritable(""));
    // The folder keeps its closing slash, the form FreeMegabytesOf is given below. A bare name has
    // an empty folder part.
    EXPECT_EQ(FolderPartOf(dir + "/x.edi"), dir + "/");
    EXPECT_EQ(FolderPartOf("x.edi"), "");

    // An image path that is a link to another file: the probe writes beside it and never through it.
    const std::string target = dir + "/precious.bin";
    WriteFileBytes(target, std::string(1 << 20, 'P'));
    fs::create_symlink(target, dir + "/x.edi");
    EXPECT_TRUE(ProbeWritable(dir + "/x.edi"));
    // Comparing all of the 1 MiB shows a truncation as well as an overwrite.
    EXPECT_EQ(ReadFileBytes(target), std::string(1 << 20, 'P'));
    EXPECT_FALSE(fs::exists(ProbePathFor(dir + "/x.edi"))) << "the probe file is removed";

    // A link planted at the probe's own name is not followed: the probe fails and the target keeps its bytes.
    fs::create_symlink(target, ProbePathFor(dir + "/y.edi"));
    EXPECT_FALSE(ProbeWritable(dir + "/y.edi"));
    EXPECT_EQ(ReadFileBytes(target), std::string(1 << 20, 'P'));
    EXPECT_TRUE(fs::is_symlink(ProbePathFor(dir + "/y.edi")));
    // A missing folder counts as 0 MB free, so it fails a space check without an error path of its
    // own.
    EXPECT_GT(FreeMegabytesOf(dir + "/"), 0u);
    EXPECT_EQ(FreeMegabytesOf(dir + "/missing/"), 0u);
}

// Gives each test three real slices and a list that names them by absolute path, with CR LF after
// every line, the last one included. The tests then move files or rewrite the list to break one
// thing at a time.
class SliceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir("diskimage-slices");
        // The place slices are moved to. It has to exist beforehand, because a rename does not
        // create folders.
        fs::create_directories(dir + "/dir2");
        for (int i = 0; i < 3; ++i) {
            slices.push_back(dir + "/img.part" + std::to_string(i) + ".edf");
            WriteFileBytes(slices.back(), "slice " + std::to_string(i));
        }
        list = dir + "/img.edp";
        WriteFileBytes(list, slices[0] + "\r\n" + slices[1] + "\r\n" + slices[2] + "\r\n");
    }
    std::string dir;
    std::string list;
    std::vector<std::string> slices;
};

// The two failures lead to different outcomes: a format error means the list itself cannot be
// used, a missing slice means its lines can be read but a named file is not usable where it is
// said to be.
TEST_F(SliceListTest, CheckTellsFormatErrorsFromMissingSlices) {
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::Ok);
    WriteFileBytes(list, "");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::FormatError) << "an empty list";
    // One good line does not save the list: the second line, empty before its CR LF, spoils it
    // all.
    WriteFileBytes(list, slices[0] + "\r\n\r\n");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::FormatError) << "an empty line";
    // A relative name is the image's own, taken against the list's folder, whatever the current folder.
    ASSERT_NE(fs::current_path(), fs::path(dir));
    WriteFileBytes(list, "img.part0.edf\r\n./img.part1.edf\r\n");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::Ok) << "relative names";
    CSliceTable table;
    table.Load(list);
    // Load turns the relative name into a full path, so the row equals slices[0] even though the
    // list held only "img.part0.edf".
    ASSERT_EQ(table.Rows().size(), 2u);
    EXPECT_EQ(table.Rows()[0].location, slices[0]);
    EXPECT_EQ(table.Rows()[1].state, kSliceValid);
    WriteFileBytes(list, "img.part0.edf\r\ndir2/img.part1.edf\r\n");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::MissingSlice) << "a relative name that is not there";
    // Both files exist here, so only the missing line end causes the refusal. CSliceTable::Load is
    // more lenient and takes an unterminated last line as a valid row.
    WriteFileBytes(list, slices[0] + "\r\n" + slices[1]);
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::MissingSlice) << "the last line lacks its CR LF";
    WriteFileBytes(list, "C:\\images\\img.part0.edf\r\n");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::MissingSlice) << "a list written on Windows can be relocated";
    // A list may come from anywhere: a pipe it names is never opened (that would block).
    ASSERT_EQ(::mkfifo((dir + "/fifo.edf").c_str(), 0600), 0);
    WriteFileBytes(list, dir + "/fifo.edf\r\n");
    EXPECT_EQ(CheckSliceList(list), SliceListCheck::MissingSlice);
    // A list that is not there at all counts as a format error, not as a missing slice.
    EXPECT_EQ(CheckSliceList(dir + "/none.edp"), SliceListCheck::FormatError);
}

TEST_F(SliceListTest, ShortAndLongLinesParseWithoutHarm) {
    const std::string longPath = "/" + std::string(299, 'L');
    // Four lines in one string: an empty one ended by a bare LF, a path of 300 bytes, an empty one
    // ended by CR LF, and a last one with no end. Empty lines stay as rows, so row numbers match
    // line numbers.
    WriteFileBytes(list, "\n" + longPath + "\r\n\r" + "\n" + slices[0]);
    CSliceTable table;
    table.Load(list);
    ASSERT_EQ(table.Rows().size(), 4u);
    EXPECT_EQ(table.Rows()[0].location, "");
    EXPECT_EQ(table.Rows()[1].location, longPath) << "a path longer than 270 bytes stays one row";
    EXPECT_EQ(table.Rows()[2].location, "");
    EXPECT_EQ(table.Rows()[3].location, slices[0]);
    EXPECT_EQ(table.Rows()[3].state, kSliceValid);
    EXPECT_EQ(GetFileNamePart("/a/b/c.edf"), "c.edf");
    EXPECT_EQ(GetFileNamePart("C:\\x\\c.edf"), "c.edf");
    // Without a slash or backslash the result is empty and not the name itself, so a bare name has
    // to be handled apart.
    EXPECT_EQ(GetFileNamePart("c.edf"), "");
}

TEST_F(SliceListTest, LocateRelocatesOnlyTheRecordedNameAndSaveRewritesTheListExactly) {
    const std::string moved = dir + "/dir2/img.part1.edf";
    // The list still names the old place, so row 1 loads as invalid while its neighbours stay
    // valid.
    fs::rename(slices[1], moved);
    CSliceTable table;
    table.Load(list);
    ASSERT_EQ(table.Rows().size(), 3u);
    EXPECT_EQ(table.Rows()[1].state, kSliceInvalid);
    EXPECT_FALSE(table.AllSlicesValid());
    std::string why;
    EXPECT_FALSE(table.Save(why)) << "never saved while a slice is missing";

    // The file exists, so the pick can only be refused for its name.
    WriteFileBytes(dir + "/dir2/other.edf", "x");
    EXPECT_EQ(table.Locate(1, dir + "/dir2/other.edf"), CSliceTable::Pick::Ignored) << "another name";
    EXPECT_EQ(table.Locate(1, slices[2]), CSliceTable::Pick::Ignored) << "another slice's name";
    // No such file is there, yet the answer is Ignored and not Unopenable: the name decides first.
    EXPECT_EQ(table.Locate(1, dir + "/dir2/img.part0.edf"), CSliceTable::Pick::Ignored);
    EXPECT_EQ(table.Rows()[1].state, kSliceInvalid);
    EXPECT_EQ(table.Locate(1, moved), CSliceTable::Pick::Done);
    EXPECT_TRUE(table.AllSlicesValid());
    ASSERT_TRUE(table.Save(why)) << why;
    // Only the relocated row changes. The order of the slices and the CR LF after the last line
    // are kept, which CheckSliceList needs when the list is read again.
    EXPECT_EQ(ReadFileBytes(list), slices[0] + "\r\n" + moved + "\r\n" + slices[2] + "\r\n");
    EXPECT_FALSE(fs::exists(list + ".tmp"));
}

TEST_F(SliceListTest, RemoveAndAddNeverLeaveADuplicateOrAGap) {
    CSliceTable table;
    table.Load(list);
    ASSERT_TRUE(table.Remove(2));
    // The two rows left are both valid, yet the table is not: it remembers that a slice is
    // missing. Otherwise a shortened list could be saved.
    EXPECT_FALSE(table.AllSlicesValid());
    fs::rename(slices[2], dir + "/dir2/img.part2.edf");
    EXPECT_EQ(table.Add(slices[2]), CSliceTable::Pick::Unopenable) << "the old place is empty now";
    // A failed Add leaves the rows as they were.
    EXPECT_EQ(table.Rows().size(), 2u);
    EXPECT_EQ(table.Add(dir + "/dir2/img.part2.edf"), CSliceTable::Pick::Done);
    EXPECT_TRUE(table.AllSlicesValid());

    // A middle row removed: adding a slice that is still listed would list it twice; only the missing one fits,
    // and it goes back to its own place.
    ASSERT_TRUE(table.Remove(1));
    EXPECT_EQ(table.Add(dir + "/dir2/img.part2.edf"), CSliceTable::Pick::Ignored);
    EXPECT_EQ(table.Add(slices[0]), CSliceTable::Pick::Ignored);
    EXPECT_EQ(table.Add(slices[1]), CSliceTable::Pick::Done);
    ASSERT_EQ(table.Rows().size(), 3u);
    // The slice returns to index 1 instead of the end, because the order of rows is the order of
    // the data in the image.
    EXPECT_EQ(table.Rows()[1].location, slices[1]);
    EXPECT_TRUE(table.AllSlicesValid());
}

TEST_F(SliceListTest, AFailedRewriteLeavesTheOldList) {
    const std::string before = ReadFileBytes(list);
    // The new list cannot be made (its name is taken by a folder), even for root.
    fs::create_directories(list + ".tmp");
    CSliceTable table;
    table.Load(list);
    // With every slice valid, the blocked temporary name is the only thing left that can make Save
    // fail.
    ASSERT_TRUE(table.AllSlicesValid());
    std::string why;
    EXPECT_FALSE(table.Save(why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFileBytes(list), before);
}

}  // namespace
