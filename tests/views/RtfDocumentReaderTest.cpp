// The RTF reader: text, breaks and looks from small documents, skipped destinations, escapes, and input that
// nests deeper than any stack or ends in the middle of a word.
#include <gtest/gtest.h>

#include "views/preview/RtfDocumentReader.h"

using namespace velta::views;

namespace {

// Feeds small RTF strings to a fresh RtfDocumentReader and compares the returned RtfDocument,
// either as joined text through PlainText() or run by run through runs. The table test covers
// text, escapes, skipped groups and input that is cut off, while the other two cover how
// formatting follows groups and how very deep nesting ends. Each read uses its own reader, so no
// state passes from one case to the next.
struct TextCase {
    const char* name;
    const char* rtf;
    const char* text;
};

TEST(RtfDocumentReader, Text) {
    const TextCase cases[] = {
        {"plain", "{\\rtf1 Hello}", "Hello"},
        {"par line tab", "{\\rtf1 a\\par b\\line c\\tab d}", "a\nb\u2028c\td"},
        {"line ends in the source are no text", "{\\rtf1 a\r\nb}", "ab"},
        {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
        {"hex byte in windows-1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "caf\u00e9 \u20ac"},
        {"unicode with its fallback", "{\\rtf1 \\u8364?5}", "\u20ac5"},
        {"negative unicode", "{\\rtf1 \\u-3913?}", "\uf0b7"},
        {"uc2 skips two", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\u20acx"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600"},
        {"font table and style sheet skipped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}Body}", "Body"},
        {"info and pict skipped", "{\\rtf1{\\info{\\title T}}{\\pict\\pngblip 89504e47}x}", "x"},
        {"starred destination skipped", "{\\rtf1{\\*\\generator Writer;}{\\*\\unknown z}y}", "y"},
        {"binary data skipped by its length", "{\\rtf1 a{\\pict\\bin3 }}}}b}", "ab"},
        {"named symbols", "{\\rtf1 \\emdash\\bullet\\~}", "\u2014\u2022\u00a0"},
        {"cut inside a word", "{\\rtf1 ab\\pa", "ab"},
        {"cut inside a hex byte", "{\\rtf1 ab\\'e", "ab"},
        {"stray closing braces", "}}{\\rtf1 a}}}b", "ab"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(RtfDocumentReader().Read(c.rtf).PlainText(), c.text) << c.name;
    }
}

TEST(RtfDocumentReader, LooksFollowGroupsAndTheColourTable) {
    const RtfDocument doc = RtfDocumentReader().Read(
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain {\\b bold {\\i both}} \\ul under\\ulnone  {\\cf1 red}{\\cf2\\fs40 big blue}\\b0 end}");
    struct Want {
        // halfPoints is 0 where no \fs applies, and otherwise the \fs number as written, so \fs40
        // gives 40. colour is packed as 0xRRGGBB.
        std::string text;
        bool bold, italic, underline;
        int halfPoints;
        bool hasColour;
        uint32_t colour;
    };
    const Want want[] = {
        {"plain ", false, false, false, 0, false, 0},
        {"bold ", true, false, false, 0, false, 0},
        {"both", true, true, false, 0, false, 0},
        {" ", false, false, false, 0, false, 0},
        {"under", false, false, true, 0, false, 0},
        {" ", false, false, false, 0, false, 0},
        {"red", false, false, false, 0, true, 0xFF0000},
        {"big blue", false, false, false, 40, true, 0x0000FF},
        {"end", false, false, false, 0, false, 0},
    };
    // A wrong run count must end the test here, because the loop indexes doc.runs by the size of
    // want.
    ASSERT_EQ(doc.runs.size(), std::size(want)) << doc.PlainText();
    for (size_t i = 0; i < std::size(want); ++i) {
        const RtfRun& r = doc.runs[i];
        EXPECT_EQ(r.text, want[i].text) << i;
        EXPECT_EQ(r.bold, want[i].bold) << i;
        EXPECT_EQ(r.italic, want[i].italic) << i;
        EXPECT_EQ(r.underline, want[i].underline) << i;
        EXPECT_EQ(r.halfPoints, want[i].halfPoints) << i;
        EXPECT_EQ(r.hasColour, want[i].hasColour) << i;
        EXPECT_EQ(r.colour, want[i].colour) << i;
    }
}

// One nested call per group would need 100000 stack frames here. The \b sits in the innermost
// group, so the second run also shows that the outer look is restored after all those closings.
TEST(RtfDocumentReader, DeepNestingNeitherRecursesNorLosesTheText) {
    const size_t depth = 100000;
    const std::string rtf = "{\\rtf1 " + std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + " after}";
    const RtfDocument doc = RtfDocumentReader().Read(rtf);
    EXPECT_EQ(doc.PlainText(), "deep after");
    ASSERT_EQ(doc.runs.size(), 2u);
    EXPECT_TRUE(doc.runs[0].bold);
    // The groups close again: the text after them has the outer look.
    EXPECT_FALSE(doc.runs[1].bold);
}

}  // namespace
