// A disk pulled out while its lost partitions are searched or a volume's tree is read, from its own file system or
// from a deep scan's candidate: each job ends at once, keeps what it found and asks the disk at most 64 times more.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IFileProperties.h"
#include "engine/scanstate/searchers/DeepScanSearchers.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "engine/volume/FileSystemOpeners.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "storage/util/ListHelpers.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// An upper limit and not an exact count: reads may be grouped differently, but a job that goes on
// asking sector by sector goes over it.
constexpr uint64_t kMostReadsAfterGone = 64;

// The disk of make-unplugged-disk.sh: a FAT32 volume and an NTFS volume after it.
struct Volume {
    // Filled from one row of the fixture's layout. Sector numbers count from the start of the
    // disk, not of the volume, since the tests hand them straight to devices that span the whole
    // disk.
    uint32_t type = 0;
    uint64_t start = 0;
    uint64_t sectors = 0;
    std::string label;
    uint64_t firstTable = 0;  // the FAT, or the $MFT
};

struct Disk {
    std::string bytes;
    Volume fat, ntfs;
    // The first sector of the folder Photos/2021, made last of the FAT volume's folders.
    uint64_t lastFolder = 0;
};

// Every path of a tree below its root, folders with a "/" at the end.
void CollectPaths(CFileNode* node, const std::string& prefix, std::set<std::string>& out) {
    // Walks the children depth first. The slash for a folder is added only to the stored path, and
    // the recursion adds its own, so Photos is stored as "Photos/" and its child as "Photos/A.BIN"
    // with no doubled slash. A node without properties adds an empty name, and its children are
    // still visited.
    for (CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const IFileProperties* p = child->GetProperties();
        const std::string path = prefix + (p != nullptr ? std::string(p->NameText()) : "");
        const bool folder = p != nullptr && p->IsDirectory();
        out.insert(path + (folder ? "/" : ""));
        CollectPaths(child, path + "/", out);
    }
}

// A build that gave no tree yields an empty set, so the tests need not treat a null root apart.
std::set<std::string> PathsOf(CFileNode* root) {
    std::set<std::string> paths;
    if (root != nullptr) CollectPaths(root, "", paths);
    return paths;
}

// Collects what the search reports and never cancels it, so a search that ends early does so
// because of the disk.
class AllPartitions : public IPartitionSearchCallback {
public:
    void PumpMessages() override {}
    void StepIt() override {}
    bool IsCancelled() override { return false; }
    void SetStep(uint64_t) override {}
    void DeltaPos(uint64_t) override {}
    void SetRange(uint64_t, uint64_t) override {}
    void SetPos(uint64_t) override {}
    void Reserved(uint32_t) override {}
    void AddFoundPartition(const FoundPartition* p) override {
        found.push_back(*p);
        // Takes ownership of the window device that comes with each partition; it is freed
        // together with this object.
        windows.emplace_back(p->partitionDevice);
    }
    std::vector<FoundPartition> found;
    std::vector<std::unique_ptr<CBasicPartitionDevice>> windows;
};

// The window devices are freed when this function returns, so in the returned copies
// partitionDevice must not be followed. The tests read only the start, the type and the label.
std::vector<FoundPartition> SearchLostPartitions(IStorageDevice& disk) {
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    CPartitionEXT2SearchController ext2;
    LostPartitionSearcher search;
    search.SetDevice(&disk);
    search.AddController(&fat);
    search.AddController(&ntfs);
    search.AddController(&ext2);
    search.AddAlgorithms(255);
    AllPartitions found;
    // The second argument runs each job at once on the calling thread. Reads therefore come in the
    // same order on each run, and the callback can fill its lists without a lock.
    EXPECT_TRUE(search.Run(&found, [](const std::function<void()>& job) { job(); }));
    EXPECT_TRUE(search.IsDone());
    return found.found;
}

// A deep scan of the whole disk, before it is pulled out: its searchers build the candidates' trees.
struct DeepScan {
    // Both lists hold raw pointers, so their objects are deleted by hand. The hits are a member
    // and go only after this body has run, so the searchers, which were given the address of that
    // list, are gone before it.
    ~DeepScan() {
        DeleteOwnedListObjects(candidates);
        DeleteOwnedListObjects(controllers);
    }
    SearchControllerList controllers;
    CandidateList candidates;
    CRawFileInfoList hits;
};

class PulledOutDisk : public ::testing::Test {
public:
    // Runs once for the suite, since making the image and scanning it is the costly part. The
    // tests then share disk and scan and only read them.
    static void SetUpTestSuite() {
        std::string why;
        const std::string folder = CachedFixture("make-unplugged-disk.sh", "", "unplugged-disk", why);
        ASSERT_FALSE(folder.empty()) << why;
        disk = new Disk;
        disk->bytes = ReadFileBytes(folder + "/disk.img");
        const auto rows = ReadManifest(folder + "/layout");
        // The loop below needs exactly two rows, FAT first and NTFS second, each giving type,
        // start, sectors, label and first table.
        ASSERT_EQ(rows.size(), 2u);
        Volume* volumes[2] = {&disk->fat, &disk->ntfs};
        for (size_t i = 0; i < 2; ++i) {
            *volumes[i] = {static_cast<uint32_t>(std::stoul(rows[i][0])), std::stoull(rows[i][1]),
                           std::stoull(rows[i][2]), rows[i][3], std::stoull(rows[i][4])};
        }
        // The folders were made in the order Photos, Notes, Photos/2021: one sector a cluster, the root first.
        MemoryDevice clean(disk->bytes);
        uint8_t boot[kSectorSize];
        ASSERT_TRUE(clean.ReadSectors(boot, disk->fat.start, 1));
        // Bytes 36 to 39 of a FAT32 boot sector hold the size of one FAT, lowest byte first. The
        // last byte is widened before the shift because 0x80 or more moved up by 24 would not fit
        // a signed int.
        const uint32_t fatSectors = boot[36] | boot[37] << 8 | boot[38] << 16 | static_cast<uint32_t>(boot[39]) << 24;
        // Two FATs precede the data, where the root takes the first cluster, Photos the second,
        // Notes the third and Photos/2021 the fourth, hence + 3. With a first table at sector 32
        // and 100 sectors a FAT, the folder would be at 32 + 200 + 3 = 235. Another folder order
        // or cluster size in the fixture makes this wrong.
        disk->lastFolder = disk->fat.firstTable + 2ull * fatSectors + 3;

        scan = new DeepScan;
        CIntelligentSearchController search;
        search.SetDevice(&clean);
        DeepScanSearcherChoice choice;
        AddDeepScanSearchers(search.controllers, choice);
        // The hit list lives in scan and not in this function, because the searchers are kept for
        // the tree builds that come later.
        SetRawFileInfoListForAll(search.controllers, &scan->hits);
        ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
        scan->controllers = std::move(search.controllers);
        // A moved-from list need not be empty. Clearing it makes sure that search holds none of
        // the searchers that scan now owns and deletes.
        search.controllers.clear();
        // The position in this ranked list is the rank that the tree build later takes along with
        // the candidate.
        CollectRankedCandidates(scan->controllers, clean.GetTotalSectors(), scan->candidates);
    }
    static void TearDownTestSuite() {
        // Both pointers may still be null if the setup stopped early, and deleting null does
        // nothing.
        delete scan;
        delete disk;
        scan = nullptr;
        disk = nullptr;
    }

    // Returns the best-ranked FAT32 candidate that starts exactly at the FAT volume and puts its
    // list position in rank. With no match it returns null and leaves rank as it was.
    static CSearchedPartitionInfo* FatCandidate(int& rank) {
        for (size_t i = 0; i < scan->candidates.size(); ++i) {
            CSearchedPartitionInfo* c = scan->candidates[i];
            if (c->fileSystemType == kFsFat32 && c->startSector == static_cast<int64_t>(disk->fat.start)) {
                rank = static_cast<int>(i);
                return c;
            }
        }
        return nullptr;
    }

    static Disk* disk;
    static DeepScan* scan;
};

Disk* PulledOutDisk::disk = nullptr;
DeepScan* PulledOutDisk::scan = nullptr;

TEST_F(PulledOutDisk, TheLostPartitionSearchEndsAndListsThePartitionsFoundBefore) {
    {
        SCOPED_TRACE("the disk answers");
        // The run with an intact disk comes first: it shows that both partitions can be found, so
        // a missing one below is due to the lost disk.
        MemoryDevice whole(disk->bytes);
        const std::vector<FoundPartition> found = SearchLostPartitions(whole);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_STREQ(found[0].label, disk->fat.label.c_str());
    }
    struct Case {
        const char* name;
        uint64_t goneFrom;
    };
    // The cylinder walk reaches into the NTFS volume before the boundary walk comes to its boot sector; the FAT's
    // label is read after its first table.
    const Case cases[] = {{"gone inside the NTFS volume", disk->ntfs.start + 16},
                          {"gone inside the FAT's first table", disk->fat.firstTable + 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDevice pulled(disk->bytes);
        pulled.GoneFrom(c.goneFrom);
        const std::vector<FoundPartition> found = SearchLostPartitions(pulled);
        // The FAT partition must be listed in both cases, even when its own table can no longer be
        // read. Its label is not compared, because it is read after the table and may be absent.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].start, disk->fat.start);
        EXPECT_EQ(found[0].fileSystemType, disk->fat.type);
        // Shows that the search really reached the lost sectors; otherwise the limit on later
        // reads would be met without testing anything.
        EXPECT_TRUE(pulled.GoneAtSector().has_value());
        EXPECT_LE(pulled.ReadsAfterGone(), kMostReadsAfterGone);
    }
}

TEST_F(PulledOutDisk, ATreeBuildEndsAndKeepsTheFoldersReadBefore) {
    int rank = 0;
    // This has to run before the lambda below, which copies rank when it is made.
    ASSERT_NE(FatCandidate(rank), nullptr) << "the deep scan found no FAT candidate at the FAT volume";
    using Build = std::function<FileTreeHandle<CFileNode>(IStorageDevice&)>;
    // The searchers and the candidate come from the scan of the intact disk, while the device is
    // the one under test, so only the tree build meets the loss.
    const Build fromCandidate = [rank](IStorageDevice& device) {
        return BuildFileTreeByFsType(scan->controllers, scan->candidates[rank], &device, rank, nullptr);
    };
    // The deleted-file page's build: the volume's own file system, through a window over its partition.
    const Build quick = [](IStorageDevice& device) {
        // The window ends with the lambda, while the tree is returned. The test may therefore only
        // walk nodes and names afterwards, not read file contents through it.
        CBasicPartitionDevice window(&device, disk->fat.start, disk->fat.sectors);
        const FileSystemOpener* opener = FileSystemOpenerFor(disk->fat.type);
        return opener != nullptr ? std::move(opener->buildQuickTree(disk->fat.type, &window, nullptr, {}).root)
                                 : nullptr;
    };
    const Build quickNtfs = [](IStorageDevice& device) {
        // One sector more than the layout counts, as NTFS keeps its backup boot sector right after
        // the sectors stated in its boot sector.
        CBasicPartitionDevice window(&device, disk->ntfs.start, disk->ntfs.sectors + 1);
        const FileSystemOpener* opener = FileSystemOpenerFor(disk->ntfs.type);
        return opener != nullptr ? std::move(opener->buildQuickTree(disk->ntfs.type, &window, nullptr, {}).root)
                                 : nullptr;
    };
    struct Case {
        const char* name;
        const Build* build;
        uint64_t goneFrom;  // 0: never
        // Paths in neither list are not checked. With both lists empty, a case only asks that the
        // build ends within the read limit.
        std::vector<std::string> kept, lost;
    };
    // Losing the disk at the last folder costs only the contents of Photos/2021, as Photos and
    // Notes lie in earlier clusters. Deleting a FAT file overwrites the first byte of its short
    // name, so "#" stands in its place in the lists of the own file system.
    const std::vector<Case> cases = {
        {"deep-scan candidate", &fromCandidate, 0, {"Photos/A.BIN", "Photos/2021/C.BIN", "Notes/D.TXT"}, {}},
        {"deep-scan candidate, gone in the last folder", &fromCandidate, disk->lastFolder,
         {"Photos/A.BIN", "Notes/D.TXT"}, {"Photos/2021/C.BIN"}},
        {"deep-scan candidate, gone inside the FAT", &fromCandidate, disk->fat.firstTable + 8, {}, {}},
        // The build lists the deleted files, named as their short entries were left.
        {"own file system", &quick, 0, {"Photos/#.BIN", "Photos/2021/#.DAT", "Notes/#.TXT"}, {}},
        {"own file system, gone in the last folder", &quick, disk->lastFolder, {"Photos/#.BIN", "Notes/#.TXT"},
         {"Photos/2021/#.DAT"}},
        {"own file system, gone inside the FAT", &quick, disk->fat.firstTable + 8, {}, {}},
        {"NTFS, gone inside the $MFT", &quickNtfs, disk->ntfs.firstTable + 8, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that a loss in one does not carry over into the next.
        MemoryDevice device(disk->bytes);
        if (c.goneFrom != 0) device.GoneFrom(c.goneFrom);
        FileTreeHandle<CFileNode> root = (*c.build)(device);
        std::set<std::string> paths = PathsOf(root.get());
        // All paths in one text, printed with a failed check to show what the build did find.
        std::string listed;
        for (const std::string& p : paths) listed += p + "\n";
        for (const std::string& p : c.kept) EXPECT_EQ(paths.count(p), 1u) << p << "\n" << listed;
        for (const std::string& p : c.lost) EXPECT_EQ(paths.count(p), 0u) << p << "\n" << listed;
        // Checked both ways: a case with a loss must have run into it, and a case with goneFrom 0
        // must not report one.
        EXPECT_EQ(device.GoneAtSector().has_value(), c.goneFrom != 0);
        EXPECT_LE(device.ReadsAfterGone(), kMostReadsAfterGone);
    }
}

}  // namespace
