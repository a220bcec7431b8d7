// The Text and Hex pages: hex lines for short and exact-length files and the line index.
#include <gtest/gtest.h>

#include "views/preview/PreviewText.h"

using namespace velta::views;

namespace {

// Checks how file bytes become lines on the Hex and Text pages and how the text is cut into lines.
// Bytes makes rising byte values, HexPage joins the header and the lines of a whole file, and
// Index runs BuildLineIndex over a buffer in memory. The index holds the start of each line
// followed by the file size, so line n runs from entry n to entry n + 1. A reader callback points
// at the bytes from an offset and returns how many there are, with 0 for a failed read.
std::string Bytes(size_t n, uint8_t first = 0x40) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + i);
    return s;
}

// The hex page of a whole file, as the Hex tab builds it.
std::string HexPage(const std::string& bytes) {
    std::string page = HexHeaderLine();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (uint32_t line = 0; line < HexLineCount(size); ++line) {
        const uint32_t o = line * 16;
        // Strictly less, so the line that reaches the end of the file takes the last-line form. A
        // file of 33 bytes gives lines of 16, 16 and 1.
        const bool full = o + 16 < size;
        page += HexLine(o, reinterpret_cast<const uint8_t*>(bytes.data()) + o, full ? 16 : size - o, !full);
    }
    return page;
}

std::vector<uint32_t> Index(const std::string& bytes) {
    // The reader hands out a pointer into bytes without copying, so the string has to outlive the
    // BuildLineIndex call.
    const ReadBytes read = [&](uint32_t offset, const uint8_t*& data) -> size_t {
        data = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
        return bytes.size() - offset;
    };
    return BuildLineIndex(static_cast<uint32_t>(bytes.size()), read);
}

TEST(HexPage, ShortAndExactLines) {
    const std::string header = "Offset  \t\t\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\tA\tB\tC\tD\tE\tF\r\n";
    EXPECT_EQ(HexPage(Bytes(20)),
              header +
                  "00000000\t\t40\t41\t42\t43\t44\t45\t46\t47\t48\t49\t4A\t4B\t4C\t4D\t4E\t4F\t\t@ABCDEFGHIJKLMNO\t\r\n"
                  "00000010\t\t50\t51\t52\t53\t \t \t \t \t \t \t \t \t \t \t \t \t\t\tPQRS\t\r\n");
    // 32 bytes: the second line is a last line although it is full, one tab more before its characters.
    EXPECT_EQ(HexPage(Bytes(32, 0x61)),
              header +
                  "00000000\t\t61\t62\t63\t64\t65\t66\t67\t68\t69\t6A\t6B\t6C\t6D\t6E\t6F\t70\t\tabcdefghijklmnop\t\r\n"
                  "00000010\t\t71\t72\t73\t74\t75\t76\t77\t78\t79\t7A\t7B\t7C\t7D\t7E\t7F\t80\t\t\tqrstuvwxyz{|}~\x7f\x80\t\r\n");
    EXPECT_EQ(HexLineCount(20), 2u);
    EXPECT_EQ(HexLineCount(32), 2u);
    EXPECT_EQ(HexLineCount(33), 3u);
}

TEST(HexPage, ControlBytesBelow0x1EShowAsDots) {
    const uint8_t bytes[] = {0x00, 0x1D, 0x1E, 0x1F, 0x41};
    // The offset is just printed and does not index into bytes. The literal is split before A
    // because a hex escape takes all hex digits that follow it.
    EXPECT_EQ(HexLine(0x12345670, bytes, 5, true),
              "12345670\t\t00\t1D\t1E\t1F\t41\t \t \t \t \t \t \t \t \t \t \t \t\t\t..\x1e\x1f" "A\t\r\n");
}

TEST(TextIndex, Cuts) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint32_t> index;
    };
    // A cut at 160 would part 0x81 from 0x40, so the line ends at 159 and the other 22 bytes form
    // the next one.
    std::string dbcs(159, 'a');
    dbcs += "\x81\x40" + std::string(20, 'b');  // byte 159 opens a double-byte character
    const Case cases[] = {
        {"400 bytes without line feeds", std::string(400, 'x'), {0, 160, 319, 400}},
        {"a trailing line feed adds no line", "ab\ncd\n", {0, 3, 6}},
        {"an empty line", "a\n\nb", {0, 2, 3, 4}},
        {"one byte", "z", {0, 1}},
        {"a cut moves back before a double-byte character", dbcs, {0, 159, 181}},
    };
    // The 400 bytes without line feeds come out as lines of 160, 159 and 81 bytes.
    for (const Case& c : cases) EXPECT_EQ(Index(c.bytes), c.index) << c.name;
}

TEST(TextIndex, ProgressInAtMostTwentySteps) {
    std::vector<int> steps;
    const std::string bytes(1000, 'x');
    const ReadBytes read = [&](uint32_t offset, const uint8_t*& data) -> size_t {
        data = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
        return bytes.size() - offset;
    };
    BuildLineIndex(1000, read, [&](int s) { steps.push_back(s); });
    // The steps run from 1 to 19; neither 0 nor 20 is reported.
    ASSERT_EQ(steps.size(), 19u);
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps.back(), 19);
}

TEST(TextIndex, AReadFailureEndsTheIndexWithALastLineToTheEnd) {
    const std::string bytes = "one\ntwo\n" + std::string(5000, 'z');
    const ReadBytes read = [&](uint32_t offset, const uint8_t*& data) -> size_t {
        // The reader delivers the first 8 bytes, which hold two whole lines, and fails from there
        // on.
        if (offset >= 8) return 0;
        data = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
        return 8 - offset;
    };
    const std::vector<uint32_t> index = BuildLineIndex(static_cast<uint32_t>(bytes.size()), read);
    // The last entry is the size passed in, 8 + 5000, and not the 8 bytes that could be read.
    EXPECT_EQ(index, (std::vector<uint32_t>{0, 4, 8, 5008}));
    // That last line is far longer than a line may be: it shows at most 160 bytes.
    const std::string line = TextLine(reinterpret_cast<const uint8_t*>(bytes.data()) + 8, index[3] - index[2]);
    EXPECT_EQ(line, std::string(160, 'z') + "\t\r\n");
}

TEST(TextLine, ControlBytesBecomeSpaces) {
    // The length is given because the text contains a null byte, where a plain literal would end.
    const std::string bytes("a\tb\r\n\0\x1d\x1e\x7f\xe9", 10);
    EXPECT_EQ(TextLine(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "a b    \x1e\x7f\xe9\t\r\n");
}

TEST(PageFirstLine, NeverPastTheLastPage) {
    EXPECT_EQ(PageFirstLine(0, 10, 100), 0u);
    EXPECT_EQ(PageFirstLine(95, 10, 100), 90u);
    EXPECT_EQ(PageFirstLine(5, 10, 3), 0u);
    EXPECT_EQ(PageFirstLine(90, 10, 100), 90u);
}

}  // namespace
