// The scan-partition controllers' results: a hand-over keeps at most the given number of candidates and frees the
// rest, and the three sections round-trip the candidates with their option flags and rebind the searchers.
#include <gtest/gtest.h>

#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/FileSystemType.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "tests/engine/MemoryStream.h"
#include "tests/support/MemoryDevice.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CScanPartitionResults.h"

namespace {

// Builds n NTFS candidates whose start sectors are 0, 100, 200 and so on, so a candidate's sector
// tells its original position. The list does not free them: the caller has to pass them on, here
// to TakeOver.
CandidateList MakeCandidates(int n) {
    CandidateList list;
    for (int i = 0; i < n; ++i) {
        auto* c = new CSearchedNTFSPartitionInfo;
        c->fileSystemType = kFsNtfs;
        c->startSector = i * 100;
        list.push_back(c);
    }
    return list;
}

TEST(ScanPartitionResults, LostHandOverKeepsTheFirst51AndFreesTheRest) {
    CScanPartitionResults results;
    CandidateList candidates = MakeCandidates(60);
    SearchControllerList searchers{new CNTFSSearchController};
    // TakeOver moves ownership into results and empties both lists passed in, which the next
    // checks rely on. The hit list is created in the call, so results is its only owner.
    results.TakeOver(candidates, searchers, new CRawFileInfoList, kMaxLostScanCandidates);
    EXPECT_TRUE(candidates.empty());
    EXPECT_TRUE(searchers.empty());
    ASSERT_EQ(results.candidates.size(), 51u);
    // Of 60 candidates the first 51 stay, so the last one kept has index 50 and start sector 50 *
    // 100 = 5000. A limit that cut from the front would give 5900 here.
    EXPECT_EQ(results.candidates.back()->startSector, 5000);
    EXPECT_EQ(results.searchers.size(), 1u);
    // What was left out is freed here; the sanitizer build reports a leak otherwise.
}

// Saves one NTFS and one FAT candidate, two searchers and one raw hit, then loads them into a
// second object. The fields get distinct values, so that two of them swapped between Save and Load
// would show up.
TEST(ScanPartitionResults, SectionsRoundTripTheCandidatesAndTheirOptionFlags) {
    CScanPartitionResults saved;
    CandidateList candidates;
    auto* ntfs = new CSearchedNTFSPartitionInfo;
    ntfs->fileSystemType = kFsNtfs;
    ntfs->cluster0Sector = 2048;
    ntfs->totalSectors = 4096;
    ntfs->rankScore = 0.75;
    ntfs->matchedFiles = 12;
    ntfs->mftStartSector = 3000;
    ntfs->mftFilesOnly = 1;
    auto* fat = new CFATSearchedPartitionInfo;
    fat->fileSystemType = kFsFat16;
    fat->startSector = 63;
    fat->totalSectors = 1000;
    fat->evidenceFlags = kFATEvidenceFirstCopy | kFATEvidenceSecondCopy | kFATEvidenceSecondCopyUsed;
    candidates = {ntfs, fat};
    SearchControllerList searchers{new CNTFSSearchController, new CFATSearchController};
    auto* hits = new CRawFileInfoList;
    auto* hit = new CRawFileInfo;
    hit->startSector = 77;
    hit->typeCode = 40;
    hit->size = 1356;
    hits->Add(hit);
    // SIZE_MAX means no practical limit, so both candidates stay. The pointers ntfs and fat now
    // belong to saved, which must stay alive because fat is read again in the comparisons below.
    saved.TakeOver(candidates, searchers, hits, SIZE_MAX);

    velta::test::MemoryStream stream;
    saved.Save(&stream);
    MemoryDevice device(8192);
    CScanPartitionResults loaded;
    // Reading uses a new stream built from the written bytes, so it does not depend on where the
    // first stream stands after Save.
    velta::test::MemoryStream reader(stream.data);
    ASSERT_TRUE(loaded.Load(&reader, &device));
    ASSERT_EQ(loaded.candidates.size(), 2u);
    // The cast gives null if Load built another class, so this checks that the concrete type comes
    // back as well as the order, NTFS first and FAT second. The null checks that follow must stop
    // the test before the fields are read.
    const auto* n = dynamic_cast<const CSearchedNTFSPartitionInfo*>(loaded.candidates[0]);
    const auto* f = dynamic_cast<const CFATSearchedPartitionInfo*>(loaded.candidates[1]);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(n->cluster0Sector, 2048);
    EXPECT_EQ(n->totalSectors, 4096);
    EXPECT_DOUBLE_EQ(n->rankScore, 0.75);
    EXPECT_EQ(n->matchedFiles, 12);
    EXPECT_EQ(n->mftStartSector, 3000);
    EXPECT_EQ(n->mftFilesOnly, 1u);
    EXPECT_EQ(f->startSector, 63);
    // Three flags are set together in this value, so losing a single bit in the round trip makes
    // the comparison fail.
    EXPECT_EQ(f->evidenceFlags, fat->evidenceFlags);
    ASSERT_EQ(loaded.searchers.size(), 2u);
    // The searchers come back as objects of their own type and in the order they were handed over.
    EXPECT_EQ(loaded.searchers[0]->GetType(), kSearcherNTFS);
    EXPECT_EQ(loaded.searchers[1]->GetType(), kSearcherFAT);
    ASSERT_NE(loaded.hits, nullptr);
    ASSERT_EQ(loaded.hits->hits.size(), 1u);
    EXPECT_EQ(loaded.hits->hits[0]->startSector, 77u);
}

// The saved data is valid and holds two candidates and a searcher; only the device is null. Load
// has to return false and leave both lists empty, so a caller never sees a half-loaded result. The
// hand-over also passes a null hit list, which Save has to cope with.
TEST(ScanPartitionResults, LoadWithoutADeviceFailsAndKeepsNothing) {
    CScanPartitionResults saved;
    CandidateList candidates = MakeCandidates(2);
    SearchControllerList searchers{new CNTFSSearchController};
    saved.TakeOver(candidates, searchers, nullptr, SIZE_MAX);
    velta::test::MemoryStream stream;
    saved.Save(&stream);
    CScanPartitionResults loaded;
    velta::test::MemoryStream reader(stream.data);
    EXPECT_FALSE(loaded.Load(&reader, nullptr));
    EXPECT_TRUE(loaded.candidates.empty());
    EXPECT_TRUE(loaded.searchers.empty());
}

}  // namespace
