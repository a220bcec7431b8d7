// The file page's category boxes: click sequences and what each leaves checked and enabled, and whether the filter
// is applied.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ParamName.h"
#include "wizard/FileCategoryBoxes.h"

namespace {

// Thirteen characters in box order (All, Photo, JPG, PNG, PhotoOther, Audio, MP3, WAV, AudioOther, Video, MP4, MOV,
// VideoOther): 'X' checked and disabled, 'x' checked, '-' clear, '#' clear and disabled.
std::string Look(const FileCategoryBoxes& b) {
    std::string s;
    for (int i = 0; i < kCategoryBoxCount; ++i) {
        const bool c = b.checked[static_cast<size_t>(i)];
        const bool e = b.enabled[static_cast<size_t>(i)];
        s += c ? (e ? 'x' : 'X') : (e ? '-' : '#');
    }
    return s;
}

struct Click {
    int id;
    bool checked;
};

struct BoxCase {
    const char* name;
    CategorySwitches start;
    std::vector<Click> clicks;
    const char* look;  // after the last click
    bool applied;      // the last click applies the filter
};

const BoxCase kCases[] = {
    // From everything: JPG alone is cleared with every other category; PNG and Photo Other stay for the filter.
    {"JpgFromAllChecked", {1, 1, 1, 1}, {{kBoxJpg, false}}, "---xx--------", true},
    {"ClearingPngWithOnlyJpgLeftDisablesJpg", {0, 0, 0, 0}, {{kBoxJpg, true}, {kBoxPng, true}, {kBoxPng, false}},
     "--X----------", true},
    {"PhotoOtherCompletesPhoto", {0, 0, 0, 0}, {{kBoxJpg, true}, {kBoxPng, true}, {kBoxPhotoOther, true}},
     "-Xxxx--------", true},
    {"AudioClearsTheRest", {0, 0, 1, 0}, {{kBoxAudio, true}}, "-----Xxxx----", true},
    {"ClearingTheOnlySubtypeKeepsTheFilter", {0, 0, 0, 0}, {{kBoxMp3, true}, {kBoxMp3, false}}, "-------------", false},
    {"AllFileChecksEverything", {0, 0, 0, 0}, {{kBoxWav, true}, {kBoxAllFile, true}}, "Xxxxxxxxxxxxx", true},
    {"ClearingACategoryLeavesTheLastOneFixed", {1, 1, 1, 1}, {{kBoxPhoto, false}, {kBoxAudio, false}}, "---------Xxxx", true},
    {"ClearingOneOfThreeCategories", {1, 1, 1, 1}, {{kBoxPhoto, false}}, "-----xxxxxxxx", true},
};

class CategoryBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CategoryBoxes, FollowTheRules) {
    const BoxCase& c = GetParam();
    FileCategoryBoxes boxes;
    boxes.Load(c.start);
    bool applied = false;
    for (const Click& k : c.clicks) applied = boxes.Click(k.id, k.checked);
    EXPECT_EQ(Look(boxes), c.look);
    EXPECT_EQ(applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(Clicks, CategoryBoxes, ::testing::ValuesIn(kCases), velta::test::ParamName());

TEST(CategoryBoxes, TheFilterTakesTheTreeOrderAndTheSwitchesGoBack) {
    FileCategoryBoxes boxes;
    boxes.Load({0, 0, 1, 0});
    boxes.Click(kBoxPng, false);  // Photo, JPG and Photo Other stay
    const CategoryFilter f = boxes.Filter();
    EXPECT_EQ(f, (CategoryFilter{0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(boxes.Store(), (CategorySwitches{0, 0, 0, 0}));
    boxes.Load({0, 1, 0, 1});
    EXPECT_EQ(Look(boxes).substr(0, 13), "-----xxxxxxxx") << "each subtype as its category";
    EXPECT_EQ(boxes.Store(), (CategorySwitches{0, 1, 0, 1}));
    EXPECT_FALSE(FileCategoryBoxes().Click(1053, true)) << "not a box of the page";
}

}  // namespace
