// The users' own signatures: the ".fhs" rules case by case, the folder, the custom rows of the type table, the
// "Raw Files" folders of their hits, and a deep scan by the probe that finds them beside the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "CarvingFixtures.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/IFileProperties.h"
#include "engine/model/RawFileType.h"
#include "platform/Log.h"
#include "raw/CCustomHeaderManage.h"
#include "raw/CustomFileAnalyser.h"
#include "raw/RawAnalyserRegistry.h"
#include "raw/RawTreeContext.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using velta::test::ProbePath;
using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

namespace {

// Three lines joined by CRLF, with no line break after the last one. That ending matters: a
// further CRLF makes a fourth, empty line, and the loader refuses the text. The one pattern is
// 0x41,0x42, the letters "AB", at the start of the sector, so Sector(0, "AB") is the sector that
// matches it.
const std::string kExample = "REMARK: sample\r\nFILEINFO: EXTNAME=\"ABC\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,0x42";

// A sector that holds text at offset, zeros elsewhere.
std::array<uint8_t, 512> Sector(size_t offset, const std::string& text) {
    // The braces zero the whole array, so a pattern can find non-zero bytes only where text was
    // copied.
    std::array<uint8_t, 512> s{};
    // The copy is cut at the end of the sector: at offset 496, 16 characters fit exactly and a
    // 17th would be dropped. The offset must not exceed 512, because the subtraction is unsigned
    // and would wrap.
    std::memcpy(s.data() + offset, text.data(), std::min(text.size(), s.size() - offset));
    return s;
}

// Empties the custom rows, which live as long as the process.
void ClearCustomRows() {
    // The loop covers codes 1000 to 1999 and leaves the built-in rows below them alone. A zeroed
    // row has an empty extension, which is how the tests recognise a row that is still free.
    for (uint32_t code = kFirstCustomType; code < kRawFileTypeRows; ++code) {
        std::memset(&GetRawFileTypeTable()[code], 0, sizeof(RawFileTypeRow));
    }
}

// The length is bounded by the size of the field, so a name that fills it without a closing zero
// is not read beyond its end.
std::string Extension(uint32_t code) {
    const RawFileTypeRow row = ReadRawFileTypeRow(code);
    return std::string(row.extension, strnlen(row.extension, sizeof row.extension));
}

// A folder holding the given signature files.
std::string SignatureFolder(const std::string& name, const std::map<std::string, std::string>& files) {
    // Each test passes its own folder name, so its signature files stay apart from those of the
    // other tests.
    const std::string dir = ScratchDir(name);
    for (const auto& [file, text] : files) WriteFileBytes(dir + "/" + file, text);
    return dir;
}

// One row of the rule table. When loads is false only the text counts, because the test returns
// before it looks at the extension or the sector. When hasPatterns is false, matching stays all
// zeros and the test expects no match for it.
struct ScriptCase {
    const char* name;
    std::string text;
    bool loads;
    std::string extension;                 // when it loads
    std::array<uint8_t, 512> matching{};   // a sector it matches, when it has patterns
    bool hasPatterns = true;
};

// The parameter is the whole case, so every row of the table is reported as a test of its own
// under its name.
class SignatureFiles : public ::testing::TestWithParam<ScriptCase> {};

// A valid file with the given FILESIGN line.
std::string WithSign(const std::string& sign) { return "FILEINFO: EXTNAME=\"SIG\"\r\n" + sign; }

// The extension is the one expected after loading, not as written in the file: EXTNAME="q" has to
// come back as "Q".
ScriptCase Loads(const char* name, std::string text, std::string extension, std::array<uint8_t, 512> matching) {
    return ScriptCase{name, std::move(text), true, std::move(extension), matching, true};
}
// For texts that are valid but yield no FILESIGN line. Such a header must load and still match
// nothing, rather than match every sector because no pattern speaks against it.
ScriptCase LoadsWithoutPatterns(const char* name, std::string text, std::string extension) {
    return ScriptCase{name, std::move(text), true, std::move(extension), {}, false};
}
// The empty extension and sector are fillers that the test does not read for a refused file.
ScriptCase Rejected(const char* name, std::string text) { return ScriptCase{name, std::move(text), false, "", {}, false}; }

// Exactly n bytes: the example with a remark padded to fit.
std::string ExampleOfBytes(size_t n) {
    // The head takes 8 bytes and the tail 89 (CRLF and the 87 bytes of the example), so 1024 bytes
    // need 927 letters of padding and 1025 need 928. A size below 97 would wrap the unsigned
    // subtraction.
    const std::string head = "REMARK: ";
    const std::string tail = "\r\n" + kExample;
    return head + std::string(n - head.size() - tail.size(), 'r') + tail;
}

}  // namespace

// Writes the text to a file and loads it, so reading, the size limit and parsing are tested
// together. An accepted file is then checked for its extension and against two sectors, one of
// zeros and one made to match.
TEST_P(SignatureFiles, LoadOrRejectAsTheFormatSays) {
    const ScriptCase& c = GetParam();
    // The case name becomes part of the folder name, so it has to suit a path as well as a test
    // name.
    const std::string dir = SignatureFolder(std::string("fhs-") + c.name, {{"case.fhs", c.text}});
    CCustomHeader header;
    std::string failure;
    ASSERT_EQ(header.Load(dir + "/case.fhs", failure), c.loads) << failure;
    if (!c.loads) {
        // A refusal must also give a reason, since the folder load writes it to the log.
        EXPECT_FALSE(failure.empty());
        return;
    }
    EXPECT_EQ(header.GetExtName(), c.extension);
    // Every pattern in the table has non-zero bytes, so a sector of zeros must match none of them.
    // This also catches a header that accepts everything.
    const std::array<uint8_t, 512> zeros{};
    EXPECT_FALSE(header.Match(SectorBytes(zeros)));
    // One line serves both kinds of accepted file: with patterns the prepared sector must match,
    // without them the zero sector must not.
    EXPECT_EQ(header.Match(SectorBytes(c.matching)), c.hasPatterns);
}

// Many cases come in pairs on either side of a limit. An offset of 0x1F0 (496) leaves room for the
// longest value, 16 bytes, up to byte 511, while 0x1F1 (497) is refused even for a single byte.
// Names may hold only letters, digits and underscores and must be unique, because gtest builds the
// test names from them. The text with a zero byte passes its length, 10, explicitly, as the string
// would otherwise end before the zero.
INSTANTIATE_TEST_SUITE_P(
    Rules, SignatureFiles,
    ::testing::Values(
        Loads("example", kExample, "ABC", Sector(0, "AB")),
        Rejected("trailing_line_break", kExample + "\r\n"),
        Rejected("empty_line_between", "REMARK: x\r\n\r\n" + kExample),
        Rejected("empty_file", ""),
        LoadsWithoutPatterns("lf_alone_makes_one_long_line", "FILEINFO: EXTNAME=\"ABC\"\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41", "ABC"),
        Loads("lines_trimmed_of_spaces_and_tabs", " \tREMARK: x \t\r\n\t FILEINFO: EXTNAME=\"ABC\"\t\r\n FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,0x42 ", "ABC", Sector(0, "AB")),
        Loads("sections_in_any_case", "remark: x\r\nFileInfo: EXTNAME=\"ABC\"\r\n filesign : OFFSET=0x0 TYPE=BYTE VALUE=0x41,0x42", "ABC", Sector(0, "AB")),
        Rejected("unknown_section", "HEADER: x\r\n" + kExample),
        Rejected("line_without_colon", "REMARK x\r\n" + kExample),
        Rejected("key_in_lower_case", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR value=\"MZ\"")),
        Rejected("extname_key_in_lower_case", "FILEINFO: extname=\"ABC\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        Rejected("offset_key_in_mixed_case", WithSign("FILESIGN: Offset=0x0 TYPE=BYTE VALUE=0x41")),
        Loads("spaces_before_and_after_equals", "FILEINFO: EXTNAME = \"ABC\"\r\nFILESIGN: OFFSET =  0x2 TYPE=\tBYTE VALUE= 0x41", "ABC", Sector(2, "A")),
        Rejected("text_between_key_and_equals", "FILEINFO: EXTNAMES=\"ABC\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        Rejected("value_with_a_space_after_a_comma", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41, 0x42")),
        Rejected("value_ending_in_a_comma", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,")),
        Rejected("offset_497", WithSign("FILESIGN: OFFSET=0x1F1 TYPE=BYTE VALUE=0x41")),
        Loads("offset_496_with_16_bytes", WithSign("FILESIGN: OFFSET=0x1F0 TYPE=CHAR VALUE=\"0123456789abcdef\""), "SIG", Sector(496, "0123456789abcdef")),
        Loads("offset_upper_x_lower_digits", WithSign("FILESIGN: OFFSET=0X1f TYPE=BYTE VALUE=0x41"), "SIG", Sector(31, "A")),
        Loads("offset_of_10_characters", WithSign("FILESIGN: OFFSET=0x0000001F TYPE=BYTE VALUE=0x41"), "SIG", Sector(31, "A")),
        Rejected("offset_of_11_characters", WithSign("FILESIGN: OFFSET=0x00000001F TYPE=BYTE VALUE=0x41")),
        Rejected("offset_prefix_alone", WithSign("FILESIGN: OFFSET=0x TYPE=BYTE VALUE=0x41")),
        Rejected("offset_without_prefix", WithSign("FILESIGN: OFFSET=1F TYPE=BYTE VALUE=0x41")),
        Rejected("offset_not_hexadecimal", WithSign("FILESIGN: OFFSET=0xG1 TYPE=BYTE VALUE=0x41")),
        Rejected("offset_missing", WithSign("FILESIGN: TYPE=BYTE VALUE=0x41")),
        Loads("char_type_in_lower_case", WithSign("FILESIGN: OFFSET=0x0 TYPE=char VALUE=\"MZ\""), "SIG", Sector(0, "MZ")),
        Loads("char_value_with_a_space", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"A B\""), "SIG", Sector(0, "A B")),
        Rejected("char_value_unquoted", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=MZ")),
        Rejected("char_value_of_17_bytes", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"0123456789abcdefg\"")),
        Rejected("char_value_empty", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"\"")),
        Loads("byte_list_of_16", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,0x61,0x62,0x63,0x64,0x65,0x66"), "SIG", Sector(0, "0123456789abcdef")),
        Rejected("byte_list_of_17", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,0x61,0x62,0x63,0x64,0x65,0x66,0x67")),
        Rejected("byte_above_ff", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x100")),
        Rejected("last_byte_of_5_characters", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,0x042")),
        Loads("earlier_byte_of_5_characters", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x041,0x42"), "SIG", Sector(0, "AB")),
        Rejected("empty_byte_between_commas", WithSign("FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,,0x42")),
        Rejected("other_type", WithSign("FILESIGN: OFFSET=0x0 TYPE=WORD VALUE=0x41")),
        Loads("every_pattern_must_hold", WithSign("FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"PK\"\r\nFILESIGN: OFFSET=0x20 TYPE=BYTE VALUE=0x07"), "SIG", [] {
            // Built in a lambda because the sector needs bytes in two places and Sector() writes
            // only one run.
            auto s = Sector(0, "PK");
            // Offset 0x20 is byte 32, where the second FILESIGN line expects 0x07. "PK" alone
            // satisfies only the first line.
            s[0x20] = 7;
            return s;
        }()),
        Rejected("extname_empty", "FILEINFO: EXTNAME=\"\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        Loads("extname_of_one_character", "FILEINFO: EXTNAME=\"q\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41", "Q", Sector(0, "A")),
        Loads("extname_of_16_characters_in_upper_case", "FILEINFO: EXTNAME=\"abcdefghijklmnop\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41", "ABCDEFGHIJKLMNOP", Sector(0, "A")),
        Rejected("extname_of_17_characters", "FILEINFO: EXTNAME=\"abcdefghijklmnopq\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        Loads("extname_loses_its_first_and_last_characters", "FILEINFO: EXTNAME=<DWG>\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41", "DWG", Sector(0, "A")),
        Loads("later_fileinfo_ignored", "FILEINFO: EXTNAME=\"ONE\"\r\nFILEINFO: EXTNAME=\"TWO\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41", "ONE", Sector(0, "A")),
        Rejected("later_fileinfo_still_checked", "FILEINFO: EXTNAME=\"ONE\"\r\nFILEINFO: EXTNAME=\"\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        LoadsWithoutPatterns("no_filesign_never_matches", "REMARK: nothing yet\r\nFILEINFO: EXTNAME=\"ABC\"", "ABC"),
        Rejected("no_fileinfo", "FILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"),
        Loads("text_ends_at_a_zero_byte", kExample + std::string("\0\r\nrubbish", 10), "ABC", Sector(0, "AB")),
        Loads("exactly_1024_bytes", ExampleOfBytes(1024), "ABC", Sector(0, "AB")),
        Rejected("1025_bytes", ExampleOfBytes(1025))),
    [](const auto& info) { return std::string(info.param.name); });

// Of the eight entries in the folder three load: a.FHS, b.fhs and e.fhs. Two have another ending,
// and broken.fhs, pipe.fhs and busy.fhs are skipped, each with its own line in the log.
TEST(CustomSignatureFolder, FilesByNameOnlyFhsInAnyCaseAndBrokenOnesLogged) {
    const std::string dir = SignatureFolder("fhs-folder", {
        {"b.fhs", "FILEINFO: EXTNAME=\"BBB\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"},
        {"a.FHS", "FILEINFO: EXTNAME=\"AAA\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41"},
        {"c.fhs.bak", "FILEINFO: EXTNAME=\"CCC\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x43"},
        {"d.txt", "FILEINFO: EXTNAME=\"DDD\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x44"},
        {"broken.fhs", kExample + "\r\n"},
        {"e.fhs", "FILEINFO: EXTNAME=\"EEE\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x45"},
    });
    // A pipe under the name must not block the load; the running test program cannot be opened for writing.
    ASSERT_EQ(::mkfifo((dir + "/pipe.fhs").c_str(), 0644), 0);
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), dir + "/busy.fhs");
    const std::string log = ScratchDir("fhs-folder-log") + "/log.txt";
    // The log has to be open before the load, as the reasons for skipped files are read from it
    // later.
    ASSERT_TRUE(InitLog(log.c_str(), 2, 0));
    CCustomHeaderManage manage;
    EXPECT_TRUE(manage.LoadFolder(dir));
    // Closed before the file is read back, so that the lines are complete on disk.
    CloseLog();
    EXPECT_EQ(manage.Count(), 3u);
    std::string name;
    // Both a.FHS and b.fhs look for 0x41 at offset 0, so the answer shows which signature is asked
    // first.
    ASSERT_TRUE(manage.Identify(SectorBytes(Sector(0, "A")), name));
    EXPECT_EQ(name, "AAA");  // a.FHS comes before b.fhs
    // By name e.fhs comes after broken.fhs and busy.fhs, so finding it shows that a skipped file
    // does not end the load.
    ASSERT_TRUE(manage.Identify(SectorBytes(Sector(0, "E")), name));
    EXPECT_EQ(name, "EEE");
    // These sectors fit the patterns in c.fhs.bak and d.txt. A match would mean that a file with
    // the wrong ending had been loaded.
    EXPECT_FALSE(manage.Identify(SectorBytes(Sector(0, "C")), name));
    EXPECT_FALSE(manage.Identify(SectorBytes(Sector(0, "D")), name));
    const std::string lines = ReadFileBytes(log);
    // The example has three lines, and the CRLF added to it opens the empty fourth one that the
    // message names.
    EXPECT_NE(lines.find("Custom signature file " + dir + "/broken.fhs skipped: line 4 breaks the format"), std::string::npos) << lines;
    EXPECT_NE(lines.find(dir + "/pipe.fhs skipped: cannot be opened for reading"), std::string::npos) << lines;
    // Opened read-only, the busy program is read and found too long; a read-write open would have failed.
    EXPECT_NE(lines.find(dir + "/busy.fhs skipped: longer than 1024 bytes"), std::string::npos) << lines;
}

// An empty folder and a missing one get the same answer, false with no signatures, and neither is
// treated as a fatal error.
TEST(CustomSignatureFolder, EmptyOrMissingFoldersGiveNoSignatures) {
    CCustomHeaderManage manage;
    EXPECT_FALSE(manage.LoadFolder(ScratchDir("fhs-empty")));
    EXPECT_EQ(manage.Count(), 0u);
    EXPECT_FALSE(manage.LoadFolder(ScratchDir("fhs-missing") + "/nothing"));
    // x.txt holds a valid signature that would match this sector, so the miss comes from its
    // ending alone. An analyser without signatures can still be built and asked.
    CustomFileAnalyser analyser(-1, SignatureFolder("fhs-other-files", {{"x.txt", kExample}}));
    CRawFileInfo hit;
    EXPECT_FALSE(analyser.Identify(SectorBytes(Sector(0, "AB")), hit));
}

TEST(CustomSignatureFolder, BesideTheProgramFolder) {
    const std::string program = ScratchDir("fhs-program");
    std::filesystem::create_directories(program + "/CustomFileScript");
    // The last argument replaces a value already set in the environment, so the result does not
    // depend on how the tests were started.
    ASSERT_EQ(::setenv("VELTA_PROGRAM_FOLDER", program.c_str(), 1), 0);
    // Read while the variable is set and checked only after it is removed, so the setting does not
    // leak into later tests of the same process.
    const std::string folder = GetCustomScriptFolder();
    ::unsetenv("VELTA_PROGRAM_FOLDER");
    EXPECT_EQ(folder, program + "/CustomFileScript");
}

// Rows are cleared before and after each test. The tests expect the first registration to get code
// 1000, which holds only if no earlier test has left a row behind.
class CustomTypes : public ::testing::Test {
protected:
    void SetUp() override { ClearCustomRows(); }
    void TearDown() override { ClearCustomRows(); }
};

// The same signature matches five times and must keep giving code 1000 instead of taking a new row
// for each hit. Row 1001 staying empty confirms it.
TEST_F(CustomTypes, AMatchRegistersItsTypeOnceAndTheHitHasNoLength) {
    CustomFileAnalyser analyser(-1, SignatureFolder("fhs-example", {{"example.fhs", kExample}}));
    // The analyser has no type of its own; the code is set on the hit when a signature matches.
    EXPECT_EQ(analyser.typeCode, -1);
    for (int i = 0; i < 5; ++i) {
        CRawFileInfo hit;
        // The third letter is outside the two-byte pattern and must not matter.
        ASSERT_TRUE(analyser.Identify(SectorBytes(Sector(0, "ABZ")), hit));
        EXPECT_EQ(hit.typeCode, 1000u);
        EXPECT_EQ(hit.size, 0u);
        // The length stays unknown: the call answers false and leaves the size at 0. The tree
        // builder later works out an end for such hits.
        EXPECT_FALSE(analyser.DetermineLength(hit, nullptr));
        EXPECT_EQ(hit.size, 0u);
    }
    EXPECT_EQ(Extension(1000), "ABC");
    EXPECT_EQ(Extension(1001), "");
    EXPECT_STREQ(ReadRawFileTypeRow(1000).description, "");
    // The row is not in the extension map.
    EXPECT_EQ(RawFileTypeFromName(5, "x.ABC"), 0);
    CRawFileInfo miss;
    EXPECT_FALSE(analyser.Identify(SectorBytes(Sector(0, "BA")), miss));
}

// A name is compared in the form the row stores, upper case and cut to four characters. "blueish"
// becomes "BLUE" and therefore shares row 1000 with "BLUEPRINT", while "RED" opens row 1001.
TEST_F(CustomTypes, LongNamesKeepTheirFirstFourCharactersAndFindTheirRowAgain) {
    EXPECT_EQ(RegisterCustomRawType("BLUEPRINT"), 1000);
    EXPECT_EQ(Extension(1000), "BLUE");
    EXPECT_EQ(RegisterCustomRawType("BLUEPRINT"), 1000);
    EXPECT_EQ(RegisterCustomRawType("blueish"), 1000);
    EXPECT_EQ(RegisterCustomRawType("RED"), 1001);
    EXPECT_EQ(RegisterCustomRawType("red"), 1001);
    // An empty name gets 0, the answer for no type, and uses up no row, as the empty row 1002
    // shows next.
    EXPECT_EQ(RegisterCustomRawType(""), 0);
    EXPECT_EQ(Extension(1002), "");
}

// Fills every custom row, then checks that a new name is refused while names already in the table
// are still found.
TEST_F(CustomTypes, AFullTableAnswersNoMatchAndNeverPassesRow1999) {
    for (uint32_t i = 0; i < 1000; ++i) {
        char name[8];
        // Three hexadecimal digits give 1000 different names within the four characters a row
        // keeps. The last, 999, is "3E7" and lands in row 1999.
        std::snprintf(name, sizeof name, "%03X", i);
        ASSERT_EQ(RegisterCustomRawType(name), kFirstCustomType + i);
    }
    EXPECT_EQ(Extension(1999), "3E7");
    EXPECT_EQ(RegisterCustomRawType("NEW"), 0);
    // Known names are looked up before a free row is needed, so this one is found in the full
    // table, in lower case too.
    EXPECT_EQ(RegisterCustomRawType("3e7"), 1999);
    CustomFileAnalyser analyser(-1, SignatureFolder("fhs-full", {{"new.fhs", "FILEINFO: EXTNAME=\"NEW\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x4E"},
                                                                 {"old.fhs", "FILEINFO: EXTNAME=\"001\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x4F"}}));
    CRawFileInfo hit;
    // The pattern for "N" does match, but its type "NEW" has no row to go to, so the whole answer
    // is no match.
    EXPECT_FALSE(analyser.Identify(SectorBytes(Sector(0, "N")), hit));
    // "001" was registered second in the loop, so its signature gives code 1001 even though the
    // table is full.
    ASSERT_TRUE(analyser.Identify(SectorBytes(Sector(0, "O")), hit));
    EXPECT_EQ(hit.typeCode, 1001u);
}

// Checks both ways of asking, by single type and by selection. A selection needs signatures as
// soon as one of its types does; the default selection does, and JPG with DXF does not.
TEST_F(CustomTypes, RegistryRowsAndTheSelectionsThatAskForSignatures) {
    EXPECT_TRUE(TypeUsesCustomSignatures(8));
    EXPECT_TRUE(TypeUsesCustomSignatures(1000));
    EXPECT_FALSE(TypeUsesCustomSignatures(kRawTypeDxf));
    EXPECT_FALSE(TypeUsesCustomSignatures(37));  // served by its rule
    EXPECT_FALSE(TypeUsesCustomSignatures(23));  // served by nothing
    EXPECT_TRUE(SelectionUsesCustomSignatures(CScanSettings().selectedRawTypes));
    EXPECT_FALSE(SelectionUsesCustomSignatures({kRawTypeJpg, kRawTypeDxf}));
    RawAnalyserList list;
    // Any custom code leads to one general analyser with type -1, not to one tied to code 1000.
    CreateRawAnalysersForType(1000, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(dynamic_cast<CustomFileAnalyser*>(list[0].get()), nullptr);
    EXPECT_EQ(list[0]->typeCode, -1);
}

namespace {

// Builds trees from hand-made hits without running a scan. The scan settings are shared by the
// whole process, so they are saved before each test and put back after it.
class CustomTree : public CustomTypes {
protected:
    void SetUp() override {
        CustomTypes::SetUp();
        m_saved = *GetScanSettings();
    }
    void TearDown() override {
        *GetScanSettings() = m_saved;
        // The tree is released before the base class clears the type rows its folders were named
        // from.
        m_root.reset();
        CustomTypes::TearDown();
    }
    // The arguments are not in the order of the structure: the type comes before the size here and
    // after it in CRawFileInfo. The sector is a sector number, the size is in bytes, and a size of
    // 0 means unknown.
    void AddHit(uint64_t sector, uint32_t type, uint64_t size, uint16_t code) {
        m_hits.Add(new CRawFileInfo{sector, size, type, code, nullptr});
    }
    // The returned pointer is borrowed from m_root and is valid until the next Build, a reset or
    // TearDown. The device and the context end with this call, so the tests afterwards read only
    // names and sizes from the tree.
    CFileNode* Build(uint64_t sectors) {
        MemoryDevice device(std::string(sectors * 512, 'x'));
        RawTreeContext ctx;
        m_root = BuildRAWTree(&ctx, &device, &m_hits.iterator, nullptr, nullptr);
        return m_root.get();
    }
    // name → size of every file under the folder.
    static std::map<std::string, int64_t> Files(const CFileNode* folder) {
        // Keyed by name, so two files of the same name would show up as one entry.
        std::map<std::string, int64_t> out;
        for (const CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            out[c->GetProperties()->GetName()] = static_cast<int64_t>(c->GetProperties()->GetFileSize());
        }
        return out;
    }
    // Looks only at direct children and gives null when the name is absent, which the tests use to
    // see that a folder was made.
    static const CFileNode* Folder(const CFileNode* root, const std::string& name) {
        for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (c->GetProperties()->GetName() == name) return c;
        }
        return nullptr;
    }

    CScanSettings m_saved;
    CRawFileInfoList m_hits;
    FileTreeHandle<> m_root;
};

}  // namespace

// The hits are added out of sector order on purpose. The end of a file follows the order on the
// device, while the numbers in the names follow the order in which the hits were added.
TEST_F(CustomTree, CustomFilesRunToTheNextHitUnderTheirOwnFolder) {
    ASSERT_EQ(RegisterCustomRawType("VSIG"), 1000);
    AddHit(900, 1000, 0, kNoAnalyserCode);    // the last hit: up to the device end
    AddHit(100, 1000, 0, kNoAnalyserCode);
    AddHit(300, kRawTypeEmf, 2048, kRawTypeEmf);
    AddHit(290, 1000, 3000, kNoAnalyserCode);  // a length already known is kept
    AddHit(600, 1001, 0, kNoAnalyserCode);     // a type never registered here has no name: left out
    const CFileNode* root = Build(1000);
    ASSERT_NE(root, nullptr);
    const CFileNode* custom = Folder(root, "VSIG");
    ASSERT_NE(custom, nullptr);
    // FILE001 is the hit at 900, which runs to the device end at 1000: 100 sectors. FILE002 starts
    // at 100 and stops at the next hit, 290: 190 sectors. FILE003 is the hit at 290 with its known
    // 3000 bytes.
    EXPECT_EQ(Files(custom), (std::map<std::string, int64_t>{{"FILE001.VSIG", 100 * 512}, {"FILE002.VSIG", 190 * 512}, {"FILE003.VSIG", 3000}}));
    ASSERT_NE(Folder(root, "Enhanced Metafile"), nullptr);
    // Only VSIG and the metafile folder may exist; a third would mean that the nameless type 1001
    // got one.
    int folders = 0;
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++folders;
    EXPECT_EQ(folders, 2);
}

TEST_F(CustomTree, CustomFilesStopAtTheMaximumAndFollowTheSelection) {
    ASSERT_EQ(RegisterCustomRawType("VSIG"), 1000);
    AddHit(10, 1000, 0, kNoAnalyserCode);
    AddHit(500, 1000, 0, kNoAnalyserCode);
    // Without the limit the files would run for 490 sectors (10 to 500) and 500 sectors (500 to
    // 1000). Both are cut to 20 sectors, 10240 bytes.
    GetScanSettings()->maxRawFileSize = 20 * 512;
    const CFileNode* root = Build(1000);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(Folder(root, "VSIG"), nullptr);
    EXPECT_EQ(Files(Folder(root, "VSIG")), (std::map<std::string, int64_t>{{"FILE001.VSIG", 20 * 512}, {"FILE002.VSIG", 20 * 512}}));
    m_root.reset();
    // A selection that builds no custom analyser shows none of their files.
    GetScanSettings()->selectedRawTypes = {kRawTypeJpg, kRawTypeDxf};
    // The same hits are used again, so only the changed selection can account for the empty tree.
    // The root itself is still made.
    root = Build(1000);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFirstChild(), nullptr);
}

namespace {

// One sample as placed in the image: its file name, its offset in bytes and the content expected
// back at that place.
struct Laid {
    std::string name;
    uint64_t offset;
    std::string bytes;
};

}  // namespace

// Runs the probe as a separate program, so the folder lookup, the scan and the carving are tested
// together. The signature reaches it only through the environment variable.
TEST(CustomSignatureProbe, AUserSignatureBesideTheProgramFindsItsFilesInADeepScan) {
    const std::string dir = ScratchDir("fhs-probe");
    const std::string program = dir + "/program";
    std::filesystem::create_directories(program + "/CustomFileScript");
    WriteFileBytes(program + "/CustomFileScript/velta.fhs",
                   "REMARK: our own sample format\r\nFILEINFO: EXTNAME=\"VSIG\"\r\n"
                   "FILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"VELTASIG\"\r\nFILESIGN: OFFSET=0x10 TYPE=BYTE VALUE=0x01,0x02");
    // Files of the format, and one that starts alike but breaks the second pattern.
    const std::string samples = dir + "/samples";
    std::filesystem::create_directories(samples);
    for (int i = 0; i < 4; ++i) {
        // Eight letters and eight spaces make 16 bytes, which puts 0x01,0x02 at offset 0x10, where
        // the second pattern looks.
        std::string file = "VELTASIG" + std::string(8, ' ') + std::string("\x01\x02", 2);
        // The samples are 3018, 6018, 9018 and 12018 bytes long, and the letters start 7 further
        // on in each, so one sample cannot pass for another.
        for (int j = 0; j < 3000 * (i + 1); ++j) file.push_back(static_cast<char>('a' + (i * 7 + j) % 26));
        WriteFileBytes(samples + "/sample" + std::to_string(i) + ".vsig", file);
    }
    // Differs from a real sample's header only in byte 17, 0x03 instead of 0x02. It is found only
    // if the second pattern is ignored.
    WriteFileBytes(samples + "/other.bin", "VELTASIG" + std::string(8, ' ') + std::string("\x01\x03", 2) + std::string(4000, 'z'));
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2"), 0);
    std::vector<Laid> laid;
    for (const std::vector<std::string>& f : velta::test::ReadManifest(dir + "/manifest.tsv")) {
        // other.bin is left out of the expected files, and lines without exactly five fields are
        // passed over.
        if (f.size() == 5 && f[0] != "other.bin") laid.push_back({f[0], std::stoull(f[1]), ReadFileBytes(samples + "/" + f[0])});
    }
    // Four samples laid twice.
    ASSERT_EQ(laid.size(), 8u);
    const std::string env = "VELTA_PROGRAM_FOLDER='" + program + "' ";

    std::string scan;
    ASSERT_EQ(RunShell(env + ProbePath() + " deepscan " + dir + "/image.img --raw-only 2>/dev/null", &scan), 0);
    // The probe starts with a fresh type table, so the new type gets the first custom code, 1000.
    // The count of 8 also shows that neither copy of other.bin was taken.
    EXPECT_NE(scan.find("hits\t1000\tVSIG\t8\t0\n"), std::string::npos) << scan;

    std::string carve;
    ASSERT_EQ(RunShell(env + ProbePath() + " carve " + dir + "/image.img " + dir + "/out 2>/dev/null", &carve), 0);
    std::map<uint64_t, std::string> carvedAt;  // start sector → path
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) carvedAt[c.startSector] = c.path;
    // Equal counts mean that nothing else was carved, of this or any other type.
    EXPECT_EQ(carvedAt.size(), laid.size()) << carve;
    for (const Laid& l : laid) {
        // The manifest gives bytes and the probe gives sectors, hence the division by 512.
        const auto it = carvedAt.find(l.offset / 512);
        ASSERT_NE(it, carvedAt.end()) << l.name << " at " << l.offset << "\n" << carve;
        EXPECT_NE(it->second.find("/VSIG/FILE"), std::string::npos) << it->second;
        EXPECT_EQ(it->second.substr(it->second.size() - 5), ".VSIG");
        // Its file runs on to the next hit: the sample's bytes come first.
        const std::string bytes = ReadFileBytes(it->second);
        // Only the front is compared, since the carved file may be longer than the sample.
        EXPECT_EQ(bytes.substr(0, l.bytes.size()), l.bytes) << l.name;
    }
    // Without the folder beside the program nothing of the format is found.
    std::string plain;
    // The folder named here is never created. The scan must still end normally, with no custom
    // type in its output.
    ASSERT_EQ(RunShell("VELTA_PROGRAM_FOLDER='" + dir + "/elsewhere' " + ProbePath() + " deepscan " + dir + "/image.img --raw-only 2>/dev/null", &plain), 0);
    EXPECT_EQ(plain.find("VSIG"), std::string::npos) << plain;
}
