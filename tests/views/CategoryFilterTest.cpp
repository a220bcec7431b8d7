// The category test by extension and the category filter's defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "TestFileProperties.h"
#include "support/ParamName.h"
#include "views/filters/CategoryFilter.h"

using velta::test::TestFileProperties;

namespace {

// Checks the category filter with a table of file names and flags, run through
// MatchesFileCategory, and with one test of the default flags. Only and DefaultsWithoutAll build
// the flag sets, so that a row shows the effect of one flag or of the defaults without the
// all-files flag.
struct CategoryCase {
    const char* name;
    CategoryFilter flags;
    const char* fileName;
    bool expected;
};

// Even f{} has four flags set by default, so they are cleared before the one asked for is set.
// Only(&CategoryFilter::allFiles) therefore leaves just that flag, and its row expects false:
// MatchesFileCategory does not act on it.
CategoryFilter Only(uint32_t CategoryFilter::*flag) {
    CategoryFilter f{};
    f.allFiles = f.audioAll = f.photoAll = f.videoAll = 0;
    f.*flag = 1;
    return f;
}

CategoryFilter DefaultsWithoutAll() {
    CategoryFilter f;
    f.allFiles = 0;
    return f;
}

const CategoryCase kCategoryCases[] = {
    {"ThreeCharacterNameCanMatch", Only(&CategoryFilter::audioAll), "a.au", true},
    {"ThreeCharactersUnknownType", DefaultsWithoutAll(), "a.b", false},
    {"TwoCharactersNever", DefaultsWithoutAll(), "ab", false},
    {"JpgUpperCase", Only(&CategoryFilter::photoJpg), "x.JPG", true},
    {"JpgFlagRefusesPng", Only(&CategoryFilter::photoJpg), "b.png", false},
    {"PhotoOtherRefusesJpg", Only(&CategoryFilter::photoOther), "x.jpg", false},
    {"PhotoOtherAdmitsGif", Only(&CategoryFilter::photoOther), "x.gif", true},
    {"Mp4ByVideoAll", Only(&CategoryFilter::videoAll), "y.mp4", true},
    {"Mp4FlagOnly", Only(&CategoryFilter::videoMp4), "y.mp4", true},
    {"MovFlagRefusesMp4", Only(&CategoryFilter::videoMov), "y.mp4", false},
    {"VideoOtherAdmitsMkv", Only(&CategoryFilter::videoOther), "clip.mkv", true},
    {"Mp3Flag", Only(&CategoryFilter::audioMp3), "song.mp3", true},
    {"WavFlagRefusesMp3", Only(&CategoryFilter::audioWav), "song.mp3", false},
    {"AudioOtherAdmitsApe", Only(&CategoryFilter::audioOther), "song.ape", true},
    {"DefaultsRefuseText", DefaultsWithoutAll(), "notes.txt", false},
    {"DefaultsAdmitPhoto", DefaultsWithoutAll(), "p.tif", true},
    {"NoFlagsNothing", Only(&CategoryFilter::allFiles), "x.jpg", false},
};

class CategoryTable : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryTable, MatchesFileCategory) {
    const CategoryCase& c = GetParam();
    const TestFileProperties p(c.fileName, 1);
    EXPECT_EQ(MatchesFileCategory(&p, c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CategoryTable, ::testing::ValuesIn(kCategoryCases), velta::test::ParamName());

TEST(CategoryFilter, DefaultsAndTheAllFilesFlag) {
    const CategoryFilter f;
    // Compares raw memory, so the test also fixes the layout: thirteen 32-bit flags in this order.
    // Moving a default-on field or inserting one before it fails here.
    const uint32_t expected[13] = {1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&f, expected, sizeof expected), 0);
    const TestFileProperties text("notes.txt", 1);
    // The same text file passes and is then refused with allFiles as the sole difference.
    EXPECT_TRUE(PassesCategoryFilter(&text, f));
    EXPECT_FALSE(PassesCategoryFilter(&text, DefaultsWithoutAll()));
}

}  // namespace
