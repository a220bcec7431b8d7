// The wildcard name matcher, the type masks, the attribute and state filters and the compiled search criteria.
#include <gtest/gtest.h>

#include <cstring>

#include "TestFileProperties.h"
#include "support/ParamName.h"
#include "views/filters/CFileAttributeFilter.h"
#include "views/filters/CFileNameMatcher.h"
#include "views/filters/CFileSearchCriteria.h"
#include "views/filters/CFileStateFilter.h"
#include "views/filters/CFileTypeMatcher.h"
#include "views/filters/WildcardRegex.h"

using velta::test::TestFileProperties;

namespace {

constexpr int kFind = CFileNameMatcher::kFindMode;
constexpr int kSearch = CFileNameMatcher::kSearchMode;

// One row for CFileNameMatcher: the pattern with its three settings, then the file name it is
// tried on. The pointers are string literals, so a row can be copied freely as a gtest parameter.
struct NameCase {
    const char* name;
    const char* text;
    int mode;
    bool matchCase;
    bool wholeWord;
    const char* fileName;
    bool expected;
};

// In find mode plain text may sit anywhere in the name, so "abc" hits "xabcx.txt"; whole word, or
// a star in the text, takes that freedom away. A leading question mark still costs exactly one
// character: "?bc" hits "abcdef" but not "xxbc", where the b would have to be an x. A trailing
// question mark is widened, as in "ab?" on "abcdef", but in search mode a dot in the text stops
// that, so "a?.t?" refuses "abc.tx". Search mode adds no stars, so "abc" must equal the whole
// name.
const NameCase kNameCases[] = {
    {"FindContainsText", "abc", kFind, false, false, "xabcx.txt", true},
    {"FindWholeWordNeedsWholeName", "abc", kFind, false, true, "xabcx.txt", false},
    {"FindWholeWordEqualName", "abc", kFind, false, true, "abc", true},
    {"FindIgnoresCase", "ABC", kFind, false, false, "xabcx", true},
    {"FindMatchCaseRefuses", "ABC", kFind, true, false, "xabcx", false},
    {"FindMatchCaseAccepts", "abc", kFind, true, false, "xabcx", true},
    {"FindLeadingQuestionNotWidened", "?bc", kFind, false, false, "abcdef", true},
    {"FindLeadingQuestionNeedsOneChar", "?bc", kFind, false, false, "xxbc", false},
    {"FindTrailingQuestionWidenedWholeWord", "ab?", kFind, false, true, "abcdef", true},
    {"FindStarKeepsPattern", "a*c", kFind, false, false, "xabc", false},
    {"FindStarPattern", "a*c", kFind, false, false, "abbbc", true},
    {"SearchTrailingQuestionWidened", "a?", kSearch, false, false, "abc", true},
    {"SearchQuestionsKeptWithDot", "a?.t?", kSearch, false, false, "ab.tx", true},
    {"SearchQuestionNeedsOneChar", "a?.t?", kSearch, false, false, "a.tx", false},
    {"SearchQuestionNotTwoChars", "a?.t?", kSearch, false, false, "abc.tx", false},
    {"SearchNoStarsAdded", "abc", kSearch, false, false, "xabc", false},
    {"SearchEqualName", "abc", kSearch, false, false, "ABC", true},
    {"SearchEqualNameMatchCase", "abc", kSearch, true, false, "ABC", false},
    {"ExpressionCharactersLiteral", "a+b(1).txt", kSearch, false, false, "a+b(1).txt", true},
    {"DotIsNotAnyCharacter", "a+b(1).txt", kSearch, false, false, "a+b(1)xtxt", false},
    {"BracketsLiteral", "[x]{2}^$-|.dat", kSearch, false, false, "[x]{2}^$-|.dat", true},
    {"BracketsNotAClass", "[x].dat", kSearch, false, false, "x.dat", false},
    {"StarMatchesBackslash", "a*b", kSearch, false, false, "a\\b", true},
    {"StarNotAcrossSlash", "a*b", kSearch, false, false, "a/b", false},
    {"StarNotAcrossColon", "a*b", kSearch, false, false, "a:b", false},
    {"StarNotAcrossPipe", "a*b", kSearch, false, false, "a|b", false},
    {"StarNotAcrossQuote", "a*b", kSearch, false, false, "a\"b", false},
    {"StarNotAcrossAngle", "a*b", kSearch, false, false, "a<b", false},
    {"StarNotAcrossStar", "a*b", kSearch, false, false, "a*b", false},
    {"QuestionNotColon", "a?b", kSearch, false, false, "a:b", false},
    {"StarQuestionRunIsOneStar", "a*?*b", kSearch, false, false, "ab", true},
    {"StarAloneMatchesAll", "*", kSearch, false, false, "anything.txt", true},
    {"StarMatchesEmpty", "*", kSearch, false, false, "", true},
    {"FindEmptyTextMatchesAll", "", kFind, false, false, "x.bin", true},
};

class NameMatcherTable : public ::testing::TestWithParam<NameCase> {};

// A failing row prints the compiled expression beside the pattern, which tells a wrong rewrite of
// the wildcards from a wrong match.
TEST_P(NameMatcherTable, MatchesAsTheRulesSay) {
    const NameCase& c = GetParam();
    const CFileNameMatcher m(c.text, c.matchCase, c.wholeWord, c.mode);
    EXPECT_EQ(m.Matches(c.fileName), c.expected) << "pattern '" << c.text << "' -> " << m.Expression() << " on '" << c.fileName
                                             << "'";
}

// gtest requires the names given by the last argument to be unique within the suite and built from
// letters, digits and underscores; keep to that when adding a row.
INSTANTIATE_TEST_SUITE_P(Cases, NameMatcherTable, ::testing::ValuesIn(kNameCases), velta::test::ParamName());

TEST(WildcardRewrite, StarRunsFoldOnePerMatch) {
    // Runs just the folding step, without the escaping and the added stars of the full matcher.
    // regex_replace makes one pass and does not look again at what it has written.
    const auto fold = [](const char* s) { return boost::regex_replace(std::string(s), velta::views::MakeWildcardRunRegex(), "*"); };
    // Two stars are left because a single pass does not join its own results. That is harmless to
    // the match, since each star can stand for nothing: the row StarQuestionRunIsOneStar expects
    // "a*?*b" to accept "ab".
    EXPECT_EQ(fold("a*?*b"), "a**b");
    // The first question mark goes into the star but the one after it stays, so the folded pattern
    // still asks for at least one character between a and b.
    EXPECT_EQ(fold("a?*?b"), "a*?b");
    EXPECT_EQ(fold("a***b"), "a*b");
    // Without a star in the run there is nothing to fold, and the two question marks keep their
    // meaning of exactly two characters.
    EXPECT_EQ(fold("a??b"), "a??b");
}

TEST(WildcardRewrite, EscapesWriteHexadecimalForms) {
    const CFileNameMatcher m("a+b(1).txt", false, false, kSearch);
    // Characters with a meaning in expressions are written as their codes: 2B is the plus sign, 28
    // and 29 the parentheses, 2e the dot. The comparison is on text, so the mixed case of the
    // digits, 2B but 2e, is part of what is pinned here.
    EXPECT_EQ(m.Expression(), R"(a\x2Bb\x281\x29\x2etxt)");
    const CFileNameMatcher star("*", false, false, kSearch);
    // A star becomes a repeated class that shuts out slash, star, question mark, colon, quote,
    // angle brackets and pipe. The backslash is not in the class, which is why the row
    // StarMatchesBackslash expects a hit.
    EXPECT_EQ(star.Expression(), R"([^/\x2A\x3F:"<>|]*)");
    const CFileNameMatcher one("a?.b", false, false, kSearch);
    // A question mark uses the same class as the star, but exactly once. The dot in the pattern
    // matters: without one, as in "a?", the trailing question mark would be widened.
    EXPECT_EQ(one.Expression(), R"(a[^/\x2A\x3F:"<>|]{1}\x2eb)");
}

TEST(WildcardRewrite, APatternTheLibraryRefusesAcceptsEveryName) {
    // A lone backslash at the end is not an expression; the matcher then lets everything through.
    const CFileNameMatcher m("abc\\", true, false, kSearch);
    // The name "zzz" has nothing in common with the pattern, so a match can come only from the
    // fallback and not from a lenient reading of "abc".
    EXPECT_TRUE(m.Matches("zzz"));
}

TEST(NameCriterion, AnInvalidNameFails) {
    TestFileProperties p("abc");
    const CFileNameMatcher m("*", false, false, kSearch);
    EXPECT_TRUE(MatchNameCriterion(&p, m));
    // The name text stays "abc" and the star would still match it, so the refusal below comes from
    // the validity bit alone.
    p.valid &= ~kValidName;
    EXPECT_FALSE(MatchNameCriterion(&p, m));
    // A null record is a plain mismatch, so a caller may pass the properties of a node without
    // testing them first.
    EXPECT_FALSE(MatchNameCriterion(nullptr, m));
}

struct TypeCase {
    const char* name;
    const char* masks;
    const char* fileName;
    bool expected;
};

// Masks are split at semicolons, compared without regard to case, and must end the name: ".jp"
// refuses "a.jpg". One semicolon at the start or the end adds nothing, but an empty field between
// two masks accepts everything, so ".a;;.b" lets "zzz" through. A bare star still goes by the
// excluded characters and refuses "a:b", whereas ";" alone accepts all.
const TypeCase kTypeCases[] = {
    {"EmptyAcceptsAll", "", "Report.DOC", true},
    {"StarAcceptsAll", "*", "x", true},
    {"StarRefusesExcludedCharacter", "*", "a:b", false},
    {"TrailingSemicolon", ".txt;", "notes.TXT", true},
    {"TrailingSemicolonOtherType", ".txt;", "notes.doc", false},
    {"LeadingSemicolon", ";.txt", "Notes.Txt", true},
    {"LeadingSemicolonOtherType", ";.txt", "notes.txt.bak", false},
    {"TwoMasksFirst", ".jpg;.jpeg", "A.JPG", true},
    {"TwoMasksSecond", ".jpg;.jpeg", "b.JpEg", true},
    {"TwoMasksNeither", ".jpg;.jpeg", "c.jpe", false},
    {"DotIsLiteral", ".jpg", "ajpg", false},
    {"MaskMustEndTheName", ".jp", "a.jpg", false},
    {"SemicolonAloneAcceptsAll", ";", "anything", true},
    {"EmptyMiddleFieldAcceptsAll", ".a;;.b", "zzz", true},
    {"ThreeMasks", ".jpe;.jpeg;.jpg", "x.jpe", true},
};

class TypeMaskTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeMaskTable, MatchesAsTheRulesSay) {
    const TypeCase& c = GetParam();
    const CFileTypeMatcher m(c.masks);
    EXPECT_EQ(m.Matches(c.fileName), c.expected) << "masks '" << c.masks << "' -> " << m.Expression() << " on '" << c.fileName
                                             << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeMaskTable, ::testing::ValuesIn(kTypeCases), velta::test::ParamName());

TEST(TypeMasks, BothSemicolonFormsGiveTheSameExpression) {
    // Comparing the expressions is stricter than comparing matches: the three spellings ".txt;",
    // ";.txt" and ".txt" must compile to one and the same text.
    EXPECT_EQ(CFileTypeMatcher(".txt;").Expression(), CFileTypeMatcher(";.txt").Expression());
    EXPECT_EQ(CFileTypeMatcher(".txt;").Expression(), CFileTypeMatcher(".txt").Expression());
}

// Shared by the attribute and the state table. The mask is what the filter looks for, the value is
// what the file carries, and valid tells which of the file's fields may be believed.
struct FilterCase {
    const char* name;
    int32_t mask;
    uint16_t value;  // attributes or state
    uint32_t valid;
    bool expected;
};

// A mask of -1 accepts any value, even 0, but still needs the attribute field to be valid. With
// another mask one shared bit is enough: compressed plus hidden accepts a file that is only
// compressed. The last row shows that the filter does not look at every bit, since the sparse bit
// is refused although mask and file both have it.
const FilterCase kAttributeCases[] = {
    {"AnyWithValidAttributes", -1, 0, 0xFF, true},
    {"AnyNeedsValidAttributes", -1, 0, 0xFF & ~kValidAttributes, false},
    {"EncryptedBitPresent", kAttrEncrypted, kAttrEncrypted | kAttrArchive, 0xFF, true},
    {"EncryptedBitMissing", kAttrEncrypted, kAttrArchive, 0xFF, false},
    {"EncryptedNeedsValidAttributes", kAttrEncrypted, kAttrEncrypted, 0xFF & ~kValidAttributes, false},
    {"CompressedShared", kAttrCompressed | kAttrHidden, kAttrCompressed, 0xFF, true},
    {"ReparsePoint", 0x400, 0x400, 0xFF, true},
    {"UntestedBitIgnored", kAttrSparse, kAttrSparse, 0xFF, false},
};

class AttributeFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AttributeFilterTable, Accepts) {
    const FilterCase& c = GetParam();
    TestFileProperties p("f", 1, c.value);
    // Set after construction, because the row decides which fields count as known, whatever the
    // constructor chose.
    p.valid = c.valid;
    CFileAttributeFilter f;
    f.m_mask = c.mask;
    EXPECT_EQ(f.Accept(&p), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeFilterTable, ::testing::ValuesIn(kAttributeCases), velta::test::ParamName());

// The state filter is not a plain bit test. Under mask 7 a state of 0x10 passes although 7 & 0x10
// is 0, while a state of 0 fails. Mask 8 refuses the temporary state, and -1 accepts even a file
// without state bits. In the rows with other masks, a state field that is not valid fails before
// its value can help.
const FilterCase kStateCases[] = {
    {"DeletedPasses", 7, kStateDeleted, 0xFF, true},
    {"LostPasses", 7, kStateLost, 0xFF, true},
    {"TemporaryPassesDefaultMask", 7, kStateTemp, 0xFF, true},
    {"OtherFlagPassesDefaultMask", 7, 0x10, 0xFF, true},
    {"NoStateFails", 7, 0, 0xFF, false},
    {"StateNotValidFails", 7, kStateDeleted, 0xFF & ~kValidStateFlags, false},
    {"AnyStateAcceptsZero", -1, 0, 0xFF, true},
    {"MaskWithoutStateBitsAcceptsNothing", 8, kStateTemp, 0xFF, false},
};

class StateFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(StateFilterTable, Accepts) {
    const FilterCase& c = GetParam();
    TestFileProperties p("f");
    p.state = c.value;
    p.valid = c.valid;
    CFileStateFilter f;
    f.m_mask = c.mask;
    EXPECT_EQ(f.Accept(&p), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFilterTable, ::testing::ValuesIn(kStateCases), velta::test::ParamName());

// Ties the 7 used in the state table to the value a newly made filter carries; if the default
// changes, those rows no longer describe it.
TEST(StateFilter, DefaultMaskIsDeletedLostCrossLinked) { EXPECT_EQ(CFileStateFilter().m_mask, 7); }

// --- compiled search criteria ---

constexpr FILETIME kDay = 864000000000ULL;

// Builds a search with the given name pattern and flags, and a type mask of "*". strncpy gets one
// byte less than the array, so the last byte keeps whatever value the structure starts with.
// Fields not set here, such as includeEncrypted and matchCase, also stay at their defaults.
SearchFileParam Param(const char* name, uint32_t flags) {
    SearchFileParam p;
    std::strncpy(p.name, name, sizeof p.name - 1);
    std::strncpy(p.masks, "*", sizeof p.masks - 1);
    p.flags = flags;
    return p;
}

// The file is held by value, so the row owns its own properties and the test can hand a fresh copy
// to a node.
struct CriteriaCase {
    const char* name;
    SearchFileParam param;
    TestFileProperties file;
    bool expected;
};

// A function rather than a constant array, because many rows are made by changing a field or two
// of a record that the helpers below have built.
std::vector<CriteriaCase> CriteriaCases() {
    std::vector<CriteriaCase> cases;
    const auto file = [](const char* name, int64_t size, FILETIME t, uint16_t attributes = 0) {
        TestFileProperties p(name, size, attributes);
        // One time goes into all three date fields, so the same file serves whichever date a row
        // asks for.
        p.modified = p.created = p.accessed = t;
        return p;
    };
    auto dated = [](FILETIME from, FILETIME to, uint32_t kind) {
        SearchFileParam p = Param("*", kSearchByDate);
        p.date = {kind, from, to};
        return p;
    };
    // Times count units of 100 nanoseconds, so kDay is 86400 seconds times 10,000,000. The range
    // is closed at both ends: 10 and 20 days are inside, and a single unit past 20 days is already
    // outside.
    cases.push_back({"DateAtFromIsInside", dated(10 * kDay, 20 * kDay, kDateModified), file("a", 1, 10 * kDay), true});
    cases.push_back({"DateAtToIsInside", dated(10 * kDay, 20 * kDay, kDateModified), file("a", 1, 20 * kDay), true});
    cases.push_back({"DateAfterToIsOutside", dated(10 * kDay, 20 * kDay, kDateModified), file("a", 1, 20 * kDay + 1), false});
    // A range given as 20 to 10 days is swapped before use, so day 15 is inside. Without the swap
    // no time could be both at least 20 and at most 10.
    cases.push_back({"BackwardsRangeTurnedRound", dated(20 * kDay, 10 * kDay, kDateCreated), file("a", 1, 15 * kDay), true});
    cases.push_back({"BackwardsRangeEndInside", dated(20 * kDay, 10 * kDay, kDateAccessed), file("a", 1, 20 * kDay), true});
    // The range from 0 to 30 days would hold day 15, so the failure comes from the unknown kind
    // alone.
    cases.push_back({"UnknownDateKindFails", dated(0, 30 * kDay, 3), file("a", 1, 15 * kDay), false});
    {
        TestFileProperties raw = file("raw.jpg", 10, 15 * kDay);
        // 455 & 0xFF is 199; the three time bits are then cleared from it. The time fields still
        // hold 15 days, inside the range searched below, so the date row can fail only because of
        // the missing bits.
        raw.valid = 455 & 0xFF & ~(kValidCreationTime | kValidModificationTime | kValidAccessTime);
        cases.push_back({"RawFileFailsDate", dated(0, 30 * kDay, kDateModified), raw, false});
        SearchFileParam bySize = Param("*.jpg", kSearchBySize | kSearchByType);
        std::strncpy(bySize.masks, ".jpg", sizeof bySize.masks - 1);
        // The file is 10 bytes long, so this limit is met exactly. The date flag is not set here,
        // and the missing time bits therefore do no harm.
        bySize.size = {kSizeAtLeast, 10};
        cases.push_back({"RawFileStillMatchesNameTypeSize", bySize, raw, true});
    }
    auto sized = [](uint32_t kind, uint64_t limit) {
        SearchFileParam p = Param("*", kSearchBySize);
        p.size = {kind, limit};
        return p;
    };
    // Both limits include their own value. At most 0 accepts an empty file and refuses one byte,
    // and at most 10240 accepts 10240. At least 10240 refuses 10239, while the 10-byte file above
    // passes at least 10.
    cases.push_back({"LessThanZeroAcceptsEmpty", sized(kSizeAtMost, 0), file("a", 0, 0), true});
    cases.push_back({"LessThanZeroRefusesOneByte", sized(kSizeAtMost, 0), file("a", 1, 0), false});
    cases.push_back({"LessThanIsInclusive", sized(kSizeAtMost, 10240), file("a", 10240, 0), true});
    cases.push_back({"MoreThanZeroAcceptsAll", sized(kSizeAtLeast, 0), file("a", 5, 0), true});
    cases.push_back({"MoreThanIsInclusive", sized(kSizeAtLeast, 10240), file("a", 10239, 0), false});
    // The limit, 2 to the 40th, and the size, 2 to the 63rd less one, both lie beyond 32 bits, so
    // the comparison has to work at full width.
    cases.push_back({"HugeSizeComparedUnsigned", sized(kSizeAtLeast, 1ULL << 40), file("a", INT64_MAX, 0), true});
    {
        TestFileProperties noSize = file("a", 0, 0);
        // The stored size of 0 would satisfy "at most 100"; without its bit the field counts as
        // unknown, and an unknown size fails the criterion.
        noSize.valid &= ~kValidSize;
        cases.push_back({"SizeNotValidFails", sized(kSizeAtMost, 100), noSize, false});
    }
    {
        SearchFileParam excluded = Param("*", kSearchByOther);
        // Leaving out encrypted files takes effect only together with kSearchByOther. The third
        // row keeps the same 0 but drops the flag, and the encrypted file is accepted.
        excluded.includeEncrypted = 0;
        cases.push_back({"EncryptedExcludedUnderOther", excluded, file("e", 1, 0, kAttrEncrypted), false});
        cases.push_back({"PlainKeptUnderOther", excluded, file("e", 1, 0), true});
        SearchFileParam withoutOther = Param("*", 0);
        withoutOther.includeEncrypted = 0;
        cases.push_back({"EncryptedKeptWithoutOtherFlag", withoutOther, file("e", 1, 0, kAttrEncrypted), true});
    }
    {
        SearchFileParam typed = Param("*", kSearchByType);
        std::strncpy(typed.masks, ".jpe;.jpeg;.jpg", sizeof typed.masks - 1);
        cases.push_back({"TypeCriterionOn", typed, file("a.JPEG", 1, 0), true});
        cases.push_back({"TypeCriterionRefuses", typed, file("a.png", 1, 0), false});
        // push_back has already copied the record, so clearing the flags does not reach the two
        // rows before. The masks stay in place, which shows that the flag and not their content
        // switches the criterion on: "a.png" now passes.
        typed.flags = 0;
        cases.push_back({"TypeCriterionOff", typed, file("a.png", 1, 0), true});
    }
    // The flags are 0, yet "a*" still refuses "b.txt": unlike type, size and date, the name has no
    // flag to switch it off.
    cases.push_back({"NameAlwaysTakesPart", Param("a*", 0), file("b.txt", 1, 0), false});
    {
        SearchFileParam cased = Param("A.TXT", kSearchByOther);
        cased.matchCase = 1;
        cases.push_back({"MatchCaseRefuses", cased, file("a.txt", 1, 0), false});
        cased.matchCase = 0;
        cases.push_back({"NoMatchCaseAccepts", cased, file("a.txt", 1, 0), true});
    }
    return cases;
}

class SearchCriteriaTable : public ::testing::TestWithParam<CriteriaCase> {};

TEST_P(SearchCriteriaTable, Matches) {
    const CriteriaCase& c = GetParam();
    const CFileSearchCriteria criteria(c.param);
    CFileNode* node = CreateFileNode();
    // The properties have to be a heap copy: they are handed to the node, and the test never
    // deletes them itself. The parameter is const and shared, so its own file must not be handed
    // over.
    auto* p = new TestFileProperties(c.file);
    node->SetProperties(p);
    // EXPECT rather than ASSERT, because a fatal failure would leave the test before the node is
    // freed.
    EXPECT_EQ(MatchSearchCriteria(criteria, node), c.expected);
    FreeFileNode(node);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchCriteriaTable, ::testing::ValuesIn(CriteriaCases()), velta::test::ParamName());

TEST(SearchCriteria, TheCopyIsTurnedRoundAndPointersPointIntoIt) {
    SearchFileParam p = Param("*", kSearchByDate);
    p.date = {kDateModified, 9, 3};
    const CFileSearchCriteria c(p);
    // The criteria hand out pointers into their own copy of the record, so such a pointer must not
    // be kept longer than the criteria object.
    EXPECT_EQ(c.DateRange(), &c.Param().date);
    EXPECT_EQ(c.SizeLimit(), &c.Param().size);
    EXPECT_EQ(c.Param().date.from, 3u);
    EXPECT_EQ(c.Param().date.to, 9u);
    EXPECT_EQ(p.date.from, 9u);  // the caller's record is left alone
    // This record never set includeEncrypted, so -1 is what the default gives. With encrypted
    // files left out, the mask below becomes kAttrEncrypted, which makes the filter accept exactly
    // the files the search then refuses.
    EXPECT_EQ(c.EncryptionFilter().m_mask, -1);
    p.includeEncrypted = 0;
    EXPECT_EQ(CFileSearchCriteria(p).EncryptionFilter().m_mask, kAttrEncrypted);
}

}  // namespace
