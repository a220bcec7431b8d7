// The RAW settings' type tables, the companion types of a selection and the size text as atol reads it.
#include <gtest/gtest.h>

#include <set>

#include "wizard/rules/RawFileTypes.h"

// Guards the numbering of the RAW file types and two small helpers that work on a selection and on
// typed text. Ids must be unique across categories: 84 numbers less the 9 unlisted ones leave the
// 75 rows.
TEST(RawFileTypes, SixCategoriesCoverEveryBuiltInIdButTheUnlisted) {
    std::set<uint32_t> ids;
    size_t rows = 0;
    for (const RawTypeCategory& c : RawTypeCategories()) {
        for (const RawTypeRow& r : c.rows) {
            EXPECT_TRUE(ids.insert(r.id).second) << r.id << " twice";
            ++rows;
        }
    }
    EXPECT_EQ(rows, 75u);
    std::set<uint32_t> missing;
    for (uint32_t id = 1; id <= 84; ++id)
        if (ids.count(id) == 0) missing.insert(id);
    EXPECT_EQ(missing, (std::set<uint32_t>{8, 23, 30, 32, 38, 52, 55, 67, 69}));
    EXPECT_EQ(*ids.rbegin(), 84u);
}

TEST(RawFileTypes, CompanionsFollowInTheOrderOfTheIdsThatBringThem) {
    EXPECT_EQ(WithCompanionTypes({}), std::vector<uint32_t>{});
    EXPECT_EQ(WithCompanionTypes({40, 58}), (std::vector<uint32_t>{40, 58}));
    // Companions are appended after the whole selection and duplicates stay: 57 is repeated
    // although selected, and 55 comes twice.
    EXPECT_EQ(WithCompanionTypes({82, 5, 24, 57}), (std::vector<uint32_t>{82, 5, 24, 57, 55, 57, 55}));
    // The appended ids bring nothing themselves.
    EXPECT_EQ(WithCompanionTypes({55}), std::vector<uint32_t>{55});
}

TEST(RawFileTypes, SizeTextAsAtolReadsIt) {
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {{"524288000", 524288000}, {"-5", 0}, {"abc", 0}, {"", 0}, {"  42xyz", 42}, {"+7", 7},
                 {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
                 {"-99999999999", 0}};
    // Results are held between 0 and 2147483647, so 2147483648 comes back one lower and -5 becomes
    // 0. Leading blanks and a sign are accepted, and reading stops at the first other character.
    for (const auto& c : cases) EXPECT_EQ(ParseMaxRawSize(c.text), c.value) << c.text;
}
