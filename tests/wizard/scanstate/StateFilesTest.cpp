// The mode's state files between runs: promotion of a valid temp file only, archive copies that never overwrite,
// the result description, removal, and nothing at all in the deleted-file mode.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ProgramFolder.h"
#include "tests/support/RdfEdits.h"
#include "tests/wizard/scanstate/ScanStateMocks.h"
#include "wizard/scanstate/StateRuns.h"

namespace velta::test {
namespace {

using namespace velta::scanstate;
namespace fs = std::filesystem;

// Stands in for the local clock through SetLocalTimeSource, so the archive names in these tests
// can be compared as fixed text. The fields follow std::tm: the year counts from 1900 and the
// month from 0, so 11 prints as 12. The fixture's destructor puts the default source back.
bool FixedNoon(std::tm* out) {
    *out = {};
    out->tm_year = 2026 - 1900;
    out->tm_mon = 11;
    out->tm_mday = 6;
    out->tm_hour = 12;
    out->tm_min = 5;
    out->tm_sec = 9;
    return true;
}

// Names of everything directly in the folder, subfolders included. The error_code overload makes a
// missing folder give an empty list instead of an exception, which the checks on SaveScan need
// when nothing was archived. Sorting is needed because directory iteration has no fixed order.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct StateFiles : ScanStateFixture {
    // The ASSERT inside leaves only this helper when it fails; the calling test goes on, and its
    // next ASSERT on the temp file then stops it.
    void SaveCandidates() {
        LinkCompleteChain();
        // Saving starts at the scan page and follows the previous links back, so the linked file
        // page adds nothing and the temp file gets the kind of the scan-partition page.
        ASSERT_TRUE(SaveRecoveryStates(&scan, nullptr));
    }
};

TEST_F(StateFiles, ValidTempBecomesTheLastFile) {
    SaveCandidates();
    // Read before the promotion, because afterwards the file is gone from this path.
    const std::string temp = ReadFileBytes(Temp());
    ASSERT_TRUE(PromoteTempStateFile(&device));
    EXPECT_FALSE(fs::exists(Temp()));
    EXPECT_EQ(ReadFileBytes(Last()), temp);
}

TEST_F(StateFiles, KindZeroTempIsNeitherPromotedNorArchivedAndTheLastFileStays) {
    SaveCandidates();
    ASSERT_TRUE(PromoteTempStateFile(&device));
    const std::string last = ReadFileBytes(Last());
    // The next run stops on the device page: the temp file says kind 0.
    ASSERT_TRUE(SaveCurrentMode(&device));
    ASSERT_EQ(ReadStoredState(Temp()).kind, kStateNone);
    // True here means that nothing failed, not that a file was moved; the checks on both files
    // below tell the two apart.
    EXPECT_TRUE(PromoteTempStateFile(&device));
    EXPECT_TRUE(ArchiveTempStateFile(&scan));
    EXPECT_TRUE(fs::exists(Temp()));
    EXPECT_EQ(ReadFileBytes(Last()), last);
    EXPECT_TRUE(FilesIn(folder + "/SaveScan").empty());
}

// The temp file replaces a good last scan only when it reads whole; "Previous Recovery..." is offered the same way.
TEST_F(StateFiles, OnlyAWholeTempReplacesTheLastScan) {
    SaveCandidates();
    const std::string whole = ReadFileBytes(Temp());
    ASSERT_TRUE(PromoteTempStateFile(&device));
    const std::string last = ReadFileBytes(Last());
    std::string headerOnly;
    {
        // A writer of its own, used only to make a file with a header and no section. The bytes
        // are read after Close, when the file is finished.
        CRSDataEx w(CRSData::kWriter);
        const std::string path = folder + "/header.rdf";
        ASSERT_TRUE(w.Open(path.c_str(), true));
        ASSERT_TRUE(w.SetStateKind(kStateCompleteScanPartitions));
        w.Close();
        headerOnly = ReadFileBytes(path);
        fs::remove(path);
    }
    files.SetPrevious(&scan);
    ASSERT_TRUE(SaveRecoveryStates(&files, nullptr));
    const std::string withTree = ReadFileBytes(Temp());
    // The mock writes just the sections listed here, so the save itself succeeds and the result is
    // a well-formed file that lacks one section the mode needs.
    scan.sections = {MockValueSection(kControllerCompleteScanPartitionSelect), kControllerListSection,
                     kPartitionInfoSection};  // no hit list
    ASSERT_TRUE(SaveRecoveryStates(&scan, nullptr));
    const std::string lacksHits = ReadFileBytes(Temp());
    std::string kindZero = whole, badSignature = whole;
    // Byte 16 carries the kind. Clearing it in a copy leaves all sections intact, so a refusal can
    // come from the kind alone.
    kindZero[16] = 0;
    // Flipping one bit changes the byte whatever it was, where a fixed value might happen to
    // match.
    badSignature[0] = static_cast<char>(badSignature[0] ^ 0x01);
    struct Case {
        const char* what;
        std::string temp;
        bool promoted;
    };
    // Each refused case breaks one thing. The two shortened sections have their stored length
    // corrected, so they pass a check of lengths alone and fail only when the content of the
    // section is read. The two whole files at the end show that the checks don't refuse good
    // scans, with or without the optional file tree.
    const Case cases[] = {
        {"header only, kind 1", headerOnly, false},
        {"cut to half", whole.substr(0, whole.size() / 2), false},
        {"a section missing", lacksHits, false},
        {"kind 0", kindZero, false},
        {"empty", "", false},
        {"bad signature", badSignature, false},
        {"bytes after the last section", whole + std::string(10, '\0'), false},
        {"a section header's worth of bytes after the last section", whole + std::string(40, 'x'), false},
        {"the hit list a whole block short, its length mended", CutLastBlockOfSection(whole, kRawHitSection), false},
        {"the file tree a whole block short, its length mended", CutLastBlockOfSection(withTree, kFileTreeSection), false},
        {"whole, with the file tree", withTree, true},
        {"whole", whole, true},
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, because a promoted case has moved its temp
        // file over the last one.
        WriteFileBytes(Last(), last);
        WriteFileBytes(Temp(), c.temp);
        EXPECT_TRUE(PromoteTempStateFile(&device)) << c.what;
        EXPECT_EQ(ReadFileBytes(Last()), c.promoted ? c.temp : last) << c.what;
        EXPECT_EQ(fs::exists(Temp()), !c.promoted) << c.what << ": the temp file is set aside, not removed";
        // The same file as the last scan is offered only when whole.
        WriteFileBytes(Last(), c.temp);
        std::string info;
        // The mock controllers store no description, so the return value alone tells whether the
        // file counts as a whole scan; the text is not compared.
        EXPECT_EQ(ReadLastResultInfo(&device, info), c.promoted) << c.what;
    }
}

// A temp file that holds no whole scan is never marked as one: a failed save leaves the device page's empty file,
// and the scan page then finds nothing to mark.
TEST_F(StateFiles, EmptyTempIsNotMarkedAsAScan) {
    SaveCandidates();
    ASSERT_TRUE(PromoteTempStateFile(&device));
    const std::string last = ReadFileBytes(Last());
    // The promotion has moved the temp file away, so marking creates a new one without sections.
    // The size check below pins that it is the empty form.
    ASSERT_TRUE(SaveCurrentMode(&device));
    ASSERT_EQ(fs::file_size(Temp()), 124u);
    scan.throwOnSave = true;
    ASSERT_FALSE(SaveRecoveryStates(&scan, nullptr));
    // Marking reports success although it leaves the kind at none: an empty file is a normal state
    // for it, not an error.
    ASSERT_TRUE(SaveCurrentMode(&scan));
    EXPECT_EQ(ReadStoredState(Temp()).kind, kStateNone);
    ASSERT_TRUE(PromoteTempStateFile(&device));
    EXPECT_EQ(ReadFileBytes(Last()), last);
    // A whole one is marked with the page's kind.
    scan.throwOnSave = false;
    files.SetPrevious(&scan);
    // The save from the file page gives the tree kind first, so the change to the scan-partition
    // kind below can only come from the marking.
    ASSERT_TRUE(SaveRecoveryStates(&files, nullptr));
    ASSERT_EQ(ReadStoredState(Temp()).kind, kStateFileTree);
    ASSERT_TRUE(SaveCurrentMode(&scan));
    EXPECT_EQ(ReadStoredState(Temp()).kind, kStateCompleteScanPartitions);
}

TEST_F(StateFiles, SiblingsLeftByKilledSavesAreRemoved) {
    SetLocalTimeSource(FixedNoon);
    // Asked for before any file is written, since both lists below place files in this folder. An
    // empty string is its failure value.
    const std::string archive = ArchiveFolder();
    ASSERT_FALSE(archive.empty());
    // A leftover is the name of a state file, plain or timestamped, followed by a dot and exactly
    // six letters or digits.
    const std::string left[] = {Temp() + ".a1B2c3", Last() + ".ZZZZZZ", folder + "/zarnlpstemp.rdf.000000",
                                archive + "/12-6-2026-12-5-9zarncstemp.rdf.Qw3rTy"};
    // Near misses: the state files themselves, a suffix of three or five characters such as ".bak"
    // and ".a1B2c", and the right suffix on a name that is no state file, as in "mine.rdf.a1B2c3".
    // A looser pattern would delete a user's files.
    const std::string kept[] = {Temp(), Temp() + ".bak", Temp() + ".a1B2c", folder + "/mine.rdf.a1B2c3",
                                archive + "/12-6-2026-12-5-9zarncstemp.rdf", archive + "/notes.txt.a1B2c3"};
    for (const std::string& f : left) WriteFileBytes(f, "x");
    for (const std::string& f : kept) WriteFileBytes(f, "x");
    RemoveLeftoverStateSiblings();
    for (const std::string& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(StateFiles, MissingTempIsNothingToDo) {
    LinkCompleteChain();
    EXPECT_TRUE(PromoteTempStateFile(&device));
    EXPECT_TRUE(ArchiveTempStateFile(&scan));
    EXPECT_FALSE(fs::exists(Last()));
}

TEST_F(StateFiles, TwoArchivesInOneSecondKeepTheFirst) {
    SetLocalTimeSource(FixedNoon);
    SaveCandidates();
    const std::string first = ReadFileBytes(Temp());
    ASSERT_TRUE(ArchiveTempStateFile(&scan));
    EXPECT_EQ(FilesIn(folder + "/SaveScan"), std::vector<std::string>{"12-6-2026-12-5-9zarncstemp.rdf"});
    // Another value makes the second temp file differ from the first, so an overwritten archive
    // would show in the final comparison of bytes.
    scan.value = 4242;
    ASSERT_TRUE(SaveRecoveryStates(&scan, nullptr));
    ASSERT_NE(ReadFileBytes(Temp()), first);
    // The clock stands still, so both archives get the same name. The second must fail and leave
    // the existing copy alone.
    EXPECT_FALSE(ArchiveTempStateFile(&scan));
    EXPECT_EQ(FilesIn(folder + "/SaveScan"), std::vector<std::string>{"12-6-2026-12-5-9zarncstemp.rdf"})
        << "no copy left half-made beside the first";
    EXPECT_EQ(ReadFileBytes(folder + "/SaveScan/12-6-2026-12-5-9zarncstemp.rdf"), first);
}

TEST_F(StateFiles, TimestampedNameHasNoLeadingZeros) {
    SetLocalTimeSource(FixedNoon);
    // Month, day, year, hour, minute and second joined by dashes without padding, so minute 5 and
    // second 9 stay single digits.
    EXPECT_EQ(MakeTimestampedStateName(), "12-6-2026-12-5-9zarncstemp.rdf");
    EXPECT_EQ(MakeArchiveStatePath(), folder + "/SaveScan/12-6-2026-12-5-9zarncstemp.rdf");
}

TEST_F(StateFiles, ResultInfoOfAValidLastFileAndItsRemoval) {
    struct Describing : MockController {
        using MockController::MockController;
        bool SaveState(IRSData* file, IDIRBuildCallback* p) override {
            // Stored before the base class writes its sections. The text holds a line break and
            // quotes to show that it comes back unchanged.
            SetResultInfo(file, "Results for \r\nImage File \"disk.img\"");
            return MockController::SaveState(file, p);
        }
    } describing(kControllerCompletePartitionSelect, kModeComplete);
    scan.SetPrevious(&describing);
    ASSERT_TRUE(SaveRecoveryStates(&scan, nullptr));
    std::string info;
    // A temp file already exists at this point but isn't consulted. It counts as the last scan
    // only after its promotion, or while that promotion is waiting, as the held test below shows.
    EXPECT_FALSE(ReadLastResultInfo(&describing, info)) << "no last file yet";
    ASSERT_TRUE(PromoteTempStateFile(&describing));
    ASSERT_TRUE(ReadLastResultInfo(&describing, info));
    EXPECT_EQ(info, "Results for \r\nImage File \"disk.img\"");
    EXPECT_TRUE(DeleteLastStateFile(&describing));
    EXPECT_FALSE(fs::exists(Last()));
    EXPECT_FALSE(ReadLastResultInfo(&describing, info));
}

TEST_F(StateFiles, LostModeHasItsOwnFiles) {
    // The partition page has no mode of its own and gets it from its predecessor; the lost mode of
    // the disk page is what selects the other file name.
    lostPartitions.SetPrevious(&lostDisk);
    ASSERT_TRUE(SaveRecoveryStates(&lostPartitions, nullptr));
    EXPECT_EQ(ReadStoredState(folder + "/zarnlpstemp.rdf").kind, kStateLostPartitions);
    EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(StateFiles, DeletedFileModeTouchesNothing) {
    MockController deleted(kControllerOther, kModeDelete);
    MockController filesOfDeleted(kControllerFileSelect, kModeNone);
    // The file page is linked behind the deleted-file page, so it reaches that mode through the
    // chain. Both ways of asking must be refused.
    filesOfDeleted.SetPrevious(&deleted);
    std::string info;
    EXPECT_FALSE(SaveCurrentMode(&deleted));
    EXPECT_FALSE(SaveRecoveryStates(&filesOfDeleted, nullptr));
    EXPECT_FALSE(PromoteTempStateFile(&deleted));
    EXPECT_FALSE(ArchiveTempStateFile(&filesOfDeleted));
    EXPECT_FALSE(ReadLastResultInfo(&deleted, info));
    EXPECT_FALSE(DeleteLastStateFile(&deleted));
    EXPECT_EQ(LoadLastRecoveryStates(&deleted, nullptr, Lookup()), nullptr);
    EXPECT_TRUE(FilesIn(folder).empty());
}

// While the program's files are held, the wizard's promotion, marking and removal only read the program folder;
// once placed, they run there, or only the marking runs where the files went instead.
struct HeldStateFiles : StateFiles, ::testing::WithParamInterface<bool> {
    // The hold and the environment variable belong to the process, not to the fixture, and would
    // reach the next test if they stayed.
    ~HeldStateFiles() override {
        velta::ForgetOwnFilesForTests();
        unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST_P(HeldStateFiles, WaitUntilPlacedAndKeepTheProgramFolderWhenItLiesOnTheSource) {
    const bool programFolderOnSource = GetParam();
    // Beside the program folder rather than in it, so that listing the program folder doesn't show
    // it.
    const std::string runtime = folder + "-runtime";
    fs::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The save has to come before the hold, so that a real temp file is waiting when the promotion
    // is asked for.
    SaveCandidates();
    const std::string temp = ReadFileBytes(Temp());
    velta::HoldOwnFiles();

    EXPECT_TRUE(PromoteTempStateFile(&device));
    EXPECT_TRUE(SaveCurrentMode(&device));
    std::string info;
    EXPECT_TRUE(ReadLastResultInfo(&device, info)) << "the temp file waiting for its promotion is the last scan";
    EXPECT_EQ(LoadLastRecoveryStates(&device, nullptr, Lookup()), &scan) << "and restores";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{kCompleteTempName});
    EXPECT_EQ(ReadFileBytes(Temp()), temp) << "held: nothing written";

    // The callback answers whether a folder lies on the source. It says yes for the program folder
    // alone, and only in that parameter's run, so the runtime folder stays available.
    const velta::OwnFilesPlace place =
        velta::PlaceOwnFiles([&](const std::string& at) { return programFolderOnSource && at == folder; });
    // Runs what was asked for during the hold, now that the place is known; the three requests
    // above left only waiting work.
    RunHeldStateWork();
    if (programFolderOnSource) {
        EXPECT_EQ(place.folder, runtime + "/velta-recovery");
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{kCompleteTempName});
        EXPECT_EQ(ReadFileBytes(Temp()), temp);
        EXPECT_EQ(ReadFileBytes(place.folder + "/" + kCompleteTempName), temp) << "marked, then the restored scan over it";
        EXPECT_FALSE(fs::exists(place.folder + "/" + kCompleteLastName));
    } else {
        EXPECT_EQ(place.folder, folder);
        EXPECT_EQ(ReadFileBytes(Last()), temp) << "promoted";
        // Marking from the device page alone would leave kind 0 in this file. Equal bytes
        // therefore prove that the copy came after the marking.
        EXPECT_EQ(ReadFileBytes(Temp()), temp) << "marked, then the restored last scan copied over it, in that order";
        EXPECT_FALSE(fs::exists(runtime + "/velta-recovery"));
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, HeldStateFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ProgramFolderOnTheSource" : "ProgramFolderFree"; });

}  // namespace
}  // namespace velta::test
