// Names from disk as single path components, and the numbered names of clashes.
#include <gtest/gtest.h>

#include <string>

#include "engine/writer/RecoveredName.h"

namespace {

// The label becomes the last part of the generated test name, so it must be unique in the table
// and hold only letters and digits.
struct NameCase {
    const char* label;
    std::string raw;
    std::string clean;
};

class CleanNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CleanNames, BecomeOneSafeComponent) {
    const NameCase& c = GetParam();
    const std::string clean = CleanNameComponent(c.raw);
    EXPECT_EQ(clean, c.clean);
    EXPECT_LE(clean.size(), 255u);
    EXPECT_EQ(clean.find('/'), std::string::npos);
    EXPECT_NE(clean, ".");
    EXPECT_NE(clean, "..");
}

// 296 + 4 = 300 bytes, 45 over the limit of 255. The stem loses those 45 and the extension stays
// whole.
const std::string k300 = std::string(296, 'n') + ".txt";

// The NUL row passes its length, since a plain literal would end at "a". In the last row the
// two-byte character fills bytes 255 and 256, so a cut at 255 would split it and the name ends at
// 254.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanNames,
    ::testing::Values(NameCase{"Escape", "../esc", ".._esc"}, NameCase{"Slash", "a/b", "a_b"},
                      NameCase{"DotDot", "..", "_"}, NameCase{"Dot", ".", "_"}, NameCase{"Empty", "", "_"},
                      NameCase{"Control", "\x01x\x7F", "_x_"}, NameCase{"Nul", std::string("a\0b", 3), "a_b"},
                      NameCase{"Backslash", "\\x", "\\x"}, NameCase{"ThreeDots", "...", "..."},
                      NameCase{"Long", k300, std::string(251, 'n') + ".txt"},
                      NameCase{"LongCutsWholeCharacters", std::string(254, 'a') + "\xC3\xA9" + std::string(10, 'b'),
                               std::string(254, 'a')}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// The number has at least three digits and goes before the last dot, so ".profile" counts as all
// extension.
TEST(NumberedNames, KeepTheExtensionAndFit) {
    EXPECT_EQ(NumberedFileName("x.ext", 0), "x_000.ext");
    EXPECT_EQ(NumberedFileName("x", 7), "x_007");
    EXPECT_EQ(NumberedFileName("a.b.c", 999), "a.b_999.c");
    EXPECT_EQ(NumberedFileName(".profile", 1), "_001.profile");
    EXPECT_EQ(NumberedFolderName("dir", 1234), "dir_1234");
    const std::string numbered = NumberedFileName(std::string(251, 'n') + ".txt", 5);
    EXPECT_EQ(numbered, std::string(247, 'n') + "_005.txt");
    EXPECT_EQ(AppendToNameComponent(std::string(255, 'e'), ".EFS"), std::string(251, 'e') + ".EFS");
}

// The backslash is escaped too, so a name that spells out "\x0A" cannot pass for an escaped line
// feed.
TEST(LogText, ControlCharactersCannotStartALine) {
    EXPECT_EQ(EscapeForLog("a\nFake line\r\x01"), "a\\x0AFake line\\x0D\\x01");
    EXPECT_EQ(EscapeForLog("c:\\x"), "c:\\x5Cx");
}

}  // namespace
