// Save and restore runs: a save replaces the state file only when it is complete, a restore links and loads the
// stored chain only after checking it, resets what it loaded when one controller fails, and makes the loaded file
// the temp file unless it already is that file.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/wizard/scanstate/ScanStateMocks.h"
#include "wizard/scanstate/StateRuns.h"

namespace velta::test {
namespace {

using namespace velta::scanstate;
namespace fs = std::filesystem;

// A state file written by hand through the engine's writer: any kind, any chain words, then the given sections.
void WriteCraftedState(const std::string& path, uint32_t kind, const std::vector<uint32_t>& chain,
                       const std::vector<MockController*>& sections) {
    // The writer is not owned here, so it is closed rather than deleted. Close also has to come
    // before a restore reads the file.
    CRSDataEx* w = GetRdfWriter();
    ASSERT_TRUE(w->Open(path.c_str(), true));
    w->SetStateKind(kind);
    w->OpenSection(&kControllerChainSection);
    // The chain section is a count followed by one 32-bit word for each controller type. Nothing
    // is checked on this side, so unsound chains can be written.
    rdf::PutU32(w, static_cast<uint32_t>(chain.size()));
    for (uint32_t t : chain) rdf::PutU32(w, t);
    w->CloseSection();
    for (MockController* c : sections) c->SaveState(w, nullptr);
    w->Close();
}

// Counts regular files directly in the folder and skips subfolders. Comparing the count before and
// after a save shows whether a partial file was left behind.
size_t FileCount(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// Tells a file that was replaced by another from one left in place, which equal bytes can't show.
// Gives 0 when the file can't be examined.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct StateRuns : ScanStateFixture {
    void SaveFileTreeState(const std::string& path) {
        LinkCompleteChain();
        ASSERT_TRUE(SaveRecoveryStatesTo(&files, path, nullptr));
    }
    // The restored controllers come back unlinked, as at the start of a run.
    void Unlink() {
        // The device page keeps its link to the mode page, since a restore is handed that
        // controller and must not change what comes before it.
        scan.SetPrevious(nullptr);
        files.SetPrevious(nullptr);
    }
};

TEST_F(StateRuns, RestoreLinksAndLoadsTheChainAndMakesTheFileTheTempFile) {
    const std::string session = folder + "/s1.rdf";
    SaveFileTreeState(session);
    Unlink();
    IWizardPageController* last = LoadRecoveryStatesFrom(&device, session, nullptr, Lookup());
    EXPECT_EQ(last, &files);
    EXPECT_EQ(files.GetPrevious(), &scan);
    EXPECT_EQ(scan.GetPrevious(), &device);
    EXPECT_EQ(device.GetPrevious(), &modePage) << "the controller handed in keeps its predecessor";
    // The mock's value is 1000 plus its type, so types 0, 1 and 5 give 1000, 1001 and 1005. A
    // section loaded into the wrong controller would show here.
    EXPECT_EQ(device.loaded, 1000u);
    EXPECT_EQ(scan.loaded, 1001u);
    EXPECT_EQ(files.loaded, 1005u);
    EXPECT_EQ(ReadFileBytes(Temp()), ReadFileBytes(session));
}

TEST_F(StateRuns, KindOfTheScanPartitionPageRestoresOnlyUpToThatPage) {
    const std::string session = folder + "/s1.rdf";
    SaveFileTreeState(session);
    Unlink();
    // The same sections, re-marked on the scan-partition page.
    CRSDataEx* w = GetRdfWriter();
    // Opened with false, the file is kept rather than created anew; only its kind changes, and the
    // stored chain still names the file page.
    ASSERT_TRUE(w->Open(session.c_str(), false));
    w->SetStateKind(kStateCompleteScanPartitions);
    w->Close();
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, session, nullptr, Lookup()), &scan);
    EXPECT_EQ(files.loads, 0);
}

TEST_F(StateRuns, FailingThirdLoadResetsTheSecondAndThirdAndLeavesTheTempFile) {
    const std::string session = folder + "/s1.rdf";
    SaveFileTreeState(session);
    // Makes the temp file differ from the session file. With equal contents, a failed restore that
    // wrongly copied the session over it would go unnoticed.
    scan.value = 7;
    ASSERT_TRUE(SaveRecoveryStates(&files, nullptr));
    const std::string temp = ReadFileBytes(Temp());
    Unlink();
    files.failLoad = true;
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, session, nullptr, Lookup()), nullptr);
    EXPECT_EQ(device.resets, 0) << "the controller handed in keeps its state";
    EXPECT_EQ(scan.resets, 1);
    EXPECT_EQ(files.resets, 1);
    // The scan page had already loaded its value when the file page failed; its reset has put that
    // back to 0.
    EXPECT_EQ(scan.loaded, 0u);
    EXPECT_EQ(ReadFileBytes(Temp()), temp);
}

// One stored chain and whether it may be followed; the name becomes part of the test's name. The
// chain holds unsigned words as they lie in the file, so a negative type is written as 0xFFFFFFFF.
struct CraftedCase {
    const char* name;
    uint32_t kind;
    std::vector<uint32_t> chain;
    bool restores;
};

// Restoring starts from the device page, type 0. An unknown 9 drops out and {0, 1, 9, 5} acts as
// {0, 1, 5}, but a repeated type would link a controller into a loop, and a chain without 0 has no
// place for the controller handed in. The last one belongs to the other mode and fails for that
// reason.
const CraftedCase kCraftedCases[] = {
    {"Plain", kStateFileTree, {0, 1, 5}, true},
    {"TypeAboveFiveIsSkipped", kStateFileTree, {0, 1, 9, 5}, true},
    {"CycleBackToTheDevice", kStateFileTree, {0, 1, 0, 1, 5}, false},
    {"ControllerTwice", kStateFileTree, {0, 1, 1, 5}, false},
    {"NoDeviceController", kStateFileTree, {1, 5}, false},
    {"NegativeType", kStateFileTree, {0, 0xFFFFFFFF, 5}, false},
    {"EmptyChain", kStateFileTree, {}, false},
    {"LostChainFromTheDeepScanPage", kStateFileTree, {2, 3, 5}, false},
};

struct Crafted : StateRuns, ::testing::WithParamInterface<CraftedCase> {};

TEST_P(Crafted, StoredChainIsFollowedOnlyWhenItIsSound) {
    const CraftedCase& c = GetParam();
    const std::string path = folder + "/crafted.rdf";
    // The sections of all three controllers are present in each case, so the chain alone decides
    // the outcome.
    WriteCraftedState(path, c.kind, c.chain, {&device, &scan, &files});
    IWizardPageController* last = LoadRecoveryStatesFrom(&device, path, nullptr, Lookup());
    EXPECT_EQ(last != nullptr, c.restores);
    if (!c.restores) {
        EXPECT_EQ(scan.GetPrevious(), nullptr) << "nothing linked by a chain that is not followed";
        EXPECT_FALSE(fs::exists(Temp()));
    }
    // Whatever was linked, asking the chain its mode ends.
    EXPECT_EQ(files.GetRecoveryMode(), c.restores ? kModeComplete : kModeNone);
}

INSTANTIATE_TEST_SUITE_P(Chains, Crafted, ::testing::ValuesIn(kCraftedCases), ParamName());

TEST_F(StateRuns, CountLargerThanTheSectionFailsWithoutReading) {
    const std::string path = folder + "/crafted.rdf";
    CRSDataEx* w = GetRdfWriter();
    ASSERT_TRUE(w->Open(path.c_str(), true));
    w->SetStateKind(kStateFileTree);
    w->OpenSection(&kControllerChainSection);
    // The section claims 0x40000000 words but holds one. At four bytes each that makes
    // 0x100000000, which wraps to 0 in 32 bits, so a size check done in 32 bits would let the
    // count through.
    rdf::PutU32(w, 0x40000000);
    rdf::PutU32(w, 0);
    w->CloseSection();
    w->Close();
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, path, nullptr, Lookup()), nullptr);
}

TEST_F(StateRuns, GarbageAndMissingFilesFailCleanly) {
    const std::string garbage = folder + "/garbage.rdf";
    WriteFileBytes(garbage, std::string(4096, '\x5A'));
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, garbage, nullptr, Lookup()), nullptr);
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, folder + "/none.rdf", nullptr, Lookup()), nullptr);
    EXPECT_EQ(LoadLastRecoveryStates(&device, nullptr, Lookup()), nullptr);
    // A restore that fails must not leave its file behind as the temp file.
    EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(StateRuns, FailedSaveLeavesTheOldFileAndNoPartialOne) {
    LinkCompleteChain();
    ASSERT_TRUE(SaveRecoveryStates(&scan, nullptr));
    const std::string good = ReadFileBytes(Temp());
    // Counted before the failing save, so that an unfinished file under any name in this folder
    // would raise the number.
    const size_t before = FileCount(folder);
    // The mock throws while saving; the run turns that into a false result and keeps the earlier
    // file.
    files.throwOnSave = true;
    EXPECT_FALSE(SaveRecoveryStates(&files, nullptr));
    EXPECT_EQ(ReadFileBytes(Temp()), good);
    EXPECT_EQ(FileCount(folder), before);
    EXPECT_TRUE(PromoteTempStateFile(&device));
    EXPECT_EQ(ReadStoredState(Last()).kind, kStateCompleteScanPartitions) << "the good state, not the failed one";
}

TEST_F(StateRuns, SaveIntoAMissingFolderFails) {
    LinkCompleteChain();
    EXPECT_FALSE(SaveRecoveryStatesTo(&files, folder + "/no/such/folder/s.rdf", nullptr));
}

TEST_F(StateRuns, LoadingTheTempFileOntoItselfCopiesNothing) {
    LinkCompleteChain();
    ASSERT_TRUE(SaveRecoveryStates(&files, nullptr));
    const std::string bytes = ReadFileBytes(Temp());
    const ino_t inode = Inode(Temp());
    Unlink();
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, Temp(), nullptr, Lookup()), &files);
    // Equal bytes would not be enough, because a file copied over itself through a sibling and a
    // rename also has them. The unchanged inode shows that no replacement took place.
    EXPECT_EQ(Inode(Temp()), inode);
    EXPECT_EQ(ReadFileBytes(Temp()), bytes);
}

TEST_F(StateRuns, ReadOnlyUserFileLoadsAndStaysAsItWas) {
    const std::string session = folder + "/s1.rdf";
    SaveFileTreeState(session);
    Unlink();
    // Loading a user's file must not need write access to it. The bytes are compared as well,
    // since permission bits don't stop a test that runs as root.
    ASSERT_EQ(::chmod(session.c_str(), 0444), 0);
    const std::string bytes = ReadFileBytes(session);
    EXPECT_EQ(LoadRecoveryStatesFrom(&device, session, nullptr, Lookup()), &files);
    EXPECT_EQ(ReadFileBytes(session), bytes);
}

TEST_F(StateRuns, MarkingTheModeKeepsTheSections) {
    LinkCompleteChain();
    ASSERT_TRUE(SaveRecoveryStates(&files, nullptr));
    ASSERT_TRUE(SaveCurrentMode(&scan));
    StoredState s = ReadStoredState(Temp());
    EXPECT_EQ(s.kind, kStateCompleteScanPartitions);
    // The chain still names the file page although the kind now stands for an earlier one. A
    // restore goes by the kind to decide where to stop.
    EXPECT_EQ(s.chain, (std::vector<int>{0, 1, 5}));
    ASSERT_TRUE(SaveCurrentMode(&device));
    s = ReadStoredState(Temp());
    EXPECT_EQ(s.kind, kStateNone);
    // Kind none makes the file count as invalid even with all its sections in place, which is what
    // keeps it from being promoted.
    EXPECT_FALSE(s.valid);
}

TEST_F(StateRuns, MarkingCreatesAMissingTempFile) {
    ASSERT_TRUE(SaveCurrentMode(&device));
    const StoredState s = ReadStoredState(Temp());
    EXPECT_TRUE(s.opened);
    EXPECT_EQ(s.kind, kStateNone);
}

TEST_F(StateRuns, LoopingLiveChainIsNotSaved) {
    // The two pages name each other as predecessor and neither has a mode, so following the links
    // would never end. The save has to notice this before it creates the file.
    scan.SetPrevious(&files);
    files.SetPrevious(&scan);
    EXPECT_FALSE(SaveRecoveryStatesTo(&files, folder + "/s.rdf", nullptr));
    EXPECT_FALSE(fs::exists(folder + "/s.rdf"));
}

}  // namespace
}  // namespace velta::test
