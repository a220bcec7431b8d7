// The file-type table and its extension lookup, the scan settings' defaults and the callback rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/RawFileType.h"
#include "support/ParamName.h"

// Checks the lookup of a type code from a file name, the shared settings object and the test for
// cancellation. Each listed name goes through both the narrow and the wide lookup and must give
// the same code. The type table and the settings are reached through pointers to shared objects,
// so a test that writes to them must undo the change. The callback stubs count their calls, which
// shows how often IsCancelledBy asks.
struct NameCase {
    const char* name;
    RawFileType expected;
};

class TypeFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TypeFromName, NarrowAndWide) {
    const std::string name = GetParam().name;
    EXPECT_EQ(RawFileTypeFromName(name.size(), name.c_str()), GetParam().expected) << name;
    // Widening char by char is enough because the names are plain ASCII. Note that the wide lookup
    // takes the length last, the narrow one first.
    const std::u16string wide(name.begin(), name.end());
    EXPECT_EQ(RawFileTypeFromWideName(wide.c_str(), wide.size()), GetParam().expected) << name;
}

// Code 0 means no type. The last dot decides, so "archive.tar.gz" is looked up as "gz" and gives
// 35.
INSTANTIATE_TEST_SUITE_P(RawFileType, TypeFromName,
                         ::testing::Values(NameCase{"photo.JPG", 40}, NameCase{"photo.jpg", 40}, NameCase{"PHOTO.Jpg", 40},
                                           NameCase{"archive.tar.gz", 35}, NameCase{".htm", 0}, NameCase{"a.b", 0},
                                           NameCase{"ab", 0}, NameCase{".z", 0}, NameCase{"file.", 0}, NameCase{"file.jpeg", 0},
                                           NameCase{"file.abcde", 0}, NameCase{"noext", 0}, NameCase{"x.docx", 25},
                                           NameCase{"A.FH11", 31}, NameCase{"a.raw", 0}, NameCase{"x.zip", 84}),
                         [](const auto& info) { return velta::test::CaseName(info.param.name); });

TEST(RawFileType, CustomRowsStayOutOfTheMapAndLongNamesFindTheirExtension) {
    // A custom row is not in the extension map.
    RawFileTypeRow* custom = GetRawFileTypeTable() + 1000;
    std::strcpy(custom->extension, "QQQ");
    EXPECT_EQ(RawFileTypeFromName(5, "a.QQQ"), 0);
    // Clears the row in the live table so that later tests do not see "QQQ".
    std::memset(custom, 0, sizeof *custom);
    // A FAT long name past 255 characters still finds its own extension.
    const std::string longName = std::string(300, 'n') + ".pdf";
    // The name is 304 characters long, a length that does not fit in one byte.
    EXPECT_EQ(RawFileTypeFromName(longName.size(), longName.c_str()), 57);
    EXPECT_EQ(RawFileTypeFromName(3, nullptr), 0);
}

TEST(RawFileType, LookupsFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> results(8);
    // Each thread writes only its own element of a vector that is already full size, so no lock is
    // needed; i is captured by value because the loop changes it.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&results, i] { results[i] = RawFileTypeFromName(9, "movie.MKV"); });
    for (std::thread& th : threads) th.join();
    for (int r : results) EXPECT_EQ(r, 45);
}

TEST(ScanSettings, DefaultsAndOneInstance) {
    CScanSettings* s = GetScanSettings();
    EXPECT_EQ(s, GetScanSettings());
    EXPECT_EQ(s->useBootRecords, 1u);
    EXPECT_EQ(s->usePartitionTables, 0u);
    EXPECT_EQ(s->useMftFile, 1u);
    EXPECT_EQ(s->mftFilesOnly, 0u);
    EXPECT_EQ(s->recoverRaw, 1u);
    EXPECT_EQ(s->rawOnly, 0u);
    EXPECT_EQ(s->maxRawFileSize, 524288000);
    // Stops the test here on a wrong size, as the loop below indexes 84 elements.
    ASSERT_EQ(s->selectedRawTypes.size(), 84u);
    for (uint32_t i = 0; i < 84; ++i) EXPECT_EQ(s->selectedRawTypes[i], i + 1);
}

namespace {

// Answers -1 from its Nth call on; counts every call.
class CancelAfter : public IDIRBuildCallback {
public:
    explicit CancelAfter(int n) : m_n(n) {}
    int BeginStep(const char*, int) override { return Answer(); }
    int Advance(int) override { return Answer(); }
    int SetPos(int) override { return Answer(); }
    int EndStep() override { return Answer(); }
    int IsCancelled() override { return Answer(); }
    int calls = 0;

private:
    // Counts before comparing: with m_n = 3, calls 1 and 2 continue, and call 3 and later ones
    // cancel.
    int Answer() { return ++calls >= m_n ? kCallbackCancelled : kCallbackContinue; }
    int m_n;
};

class AnswersOne : public CancelAfter {
public:
    AnswersOne() : CancelAfter(1000) {}
    int IsCancelled() override { return 1; }
};

}  // namespace

TEST(Callbacks, OnlyMinusOneCancelsAndNullNeverDoes) {
    // The cast gives the null pointer a callback type, which a bare nullptr lacks.
    EXPECT_FALSE(IsCancelledBy(static_cast<IDIRBuildCallback*>(nullptr)));
    EXPECT_FALSE(IsCancelledBy(static_cast<IIntelligentSearchCallback*>(nullptr)));
    CancelAfter third(3);
    EXPECT_FALSE(IsCancelledBy(&third));
    EXPECT_FALSE(IsCancelledBy(&third));
    EXPECT_TRUE(IsCancelledBy(&third));
    // Three checks made three calls, so each check asks the callback exactly once.
    EXPECT_EQ(third.calls, 3);
    AnswersOne one;
    // The answer 1 is nonzero but not kCallbackCancelled, so a plain truth test would fail here.
    EXPECT_FALSE(IsCancelledBy(&one));
}
