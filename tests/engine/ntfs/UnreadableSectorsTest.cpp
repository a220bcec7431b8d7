// A real NTFS disk whose sectors fail in its $MFT and in file data: the volume tree and the found-partition tree
// lose only the records on bad sectors, recovery writes the rest byte for byte, and no bad sector is read more
// than twice by a tree build.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "support/BadSectorReads.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t kVolumeStart = 2048;
constexpr uint64_t kVolumeSectors = 81920;
constexpr uint64_t kSectorsPerCluster = 8;

// Files of a tree by path ("docs/readme.txt"), folders and the "Raw Files" branch left out; a leading
// "LostFilesN/" does not count.
void CollectFiles(const CFileNode* node, const std::string& path, bool top,
                  std::map<std::string, const CFileNode*>& out) {
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        std::string name = c->GetProperties()->GetName();
        if (top && name == "Raw Files") continue;
        if (top && name.rfind("LostFiles", 0) == 0) name.clear();
        const std::string childPath = name.empty() ? path : path + (path.empty() ? "" : "/") + name;
        if (c->GetProperties()->IsDirectory()) {
            CollectFiles(c, childPath, false, out);
        } else {
            out[childPath] = c;
        }
    }
}

std::map<std::string, const CFileNode*> Files(const CFileNode* root) {
    std::map<std::string, const CFileNode*> out;
    CollectFiles(root, "", true, out);
    return out;
}

// Where a file's record and its data begin, in disk sectors.
uint64_t RecordSector(const CFileNode* file) {
    return kVolumeStart + static_cast<uint64_t>(static_cast<const CNTFSFileProperties*>(file->GetProperties())->GetRecordSector());
}
uint64_t DataSector(const CFileNode* file) {
    std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
    EXPECT_TRUE(runs && !runs->Runs().empty());
    return kVolumeStart + static_cast<uint64_t>(runs->Runs().front().start) * kSectorsPerCluster;
}

struct Recovered {
    std::map<std::string, std::string> files;  // path under the dated folder, sha256
    int failed = 0;
};

Recovered RecoverAll(IStorageDevice* device, CFileNode* root, const std::string& dir) {
    Recovered out;
    static_cast<CFileSystemNode*>(root)->ToggleCheck(root, false);
    RecoverTreeJob job;
    EXPECT_EQ(RecoverCheckedTree(nullptr, device, job, root, dir.c_str(), nullptr), 1);
    out.files = velta::test::Sha256Tree(job.createdFolder);
    out.failed = job.filesFailed.load();
    return out;
}

// The file at path among the recovered ones, wherever the tree put its folder.
std::string SumOf(const Recovered& recovered, const std::string& path) {
    for (const auto& [p, sum] : recovered.files) {
        if (p.size() >= path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
            (p.size() == path.size() || p[p.size() - path.size() - 1] == '/')) {
            return sum;
        }
    }
    return {};
}

FileTreeHandle<CFileSystemNode> VolumeTree(MemoryDevice& disk) {
    CBasicPartitionDevice volume(&disk, kVolumeStart, kVolumeSectors);
    NTFSScanRequest request;
    NTFSTreeResult built = StartNTFSScan(request, &volume, nullptr);
    EXPECT_TRUE(built.ok()) << built.reason();
    return built.ok() ? std::move(built.value()) : nullptr;
}

// The deep scan of the whole disk and the tree of its first candidate.
struct DeepTree {
    std::unique_ptr<CNTFSSearchController> search = std::make_unique<CNTFSSearchController>();
    CandidateList candidates;
    FileTreeHandle<> root;
    ~DeepTree() {
        root.reset();
        for (CSearchedPartitionInfo* c : candidates) delete c;
    }
};

void ScanAndBuild(MemoryDevice& disk, DeepTree& out, const std::function<void()>& beforeBuild = {}) {
    CIntelligentSearchController pass;
    pass.SetDevice(&disk);
    pass.AddController(out.search.get());
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &pass, [](const std::function<void()>& job) { job(); }));
    pass.controllers.clear();
    std::vector<IFileSystemSearchController*> searchers{out.search.get()};
    CollectRankedCandidates(searchers, disk.GetTotalSectors(), out.candidates);
    ASSERT_FALSE(out.candidates.empty());
    auto* candidate = dynamic_cast<CSearchedNTFSPartitionInfo*>(out.candidates[0]);
    ASSERT_NE(candidate, nullptr);
    ASSERT_EQ(candidate->startSector, static_cast<int64_t>(kVolumeStart));
    if (beforeBuild) beforeBuild();
    out.root = out.search->BuildFileTree(candidate, &disk, 0, nullptr);
    ASSERT_NE(out.root, nullptr);
}

// Bad sectors chosen on the undamaged tree: the second sector of one small file's record, the first of another's
// (both resident, so their neighbours are read from the records too), and one sector inside big.bin's data.
struct Damage {
    std::vector<uint64_t> bad;
    std::vector<std::string> lostRecords;
    std::string damagedFile = "big.bin";
    uint64_t damagedOffset = 3 * 512;
};

const char* const kSecondSectorLost = "many/a_rather_long_file_name_to_fill_the_index_07.txt";
const char* const kFirstSectorLost = "many/a_rather_long_file_name_to_fill_the_index_30.txt";

class NtfsUnreadableSectors : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_image = velta::test::CachedFixture("make-ntfs-deepscan-disk.sh", "", "ntfs-deepscan.img", why);
        if (m_image.empty()) GTEST_SKIP() << why;
        m_bytes = velta::test::ReadFileBytes(m_image);
        MemoryDevice clean(m_bytes);
        m_cleanTree = VolumeTree(clean);
        ASSERT_NE(m_cleanTree, nullptr);
        m_cleanFiles = Files(m_cleanTree.get());
        ASSERT_TRUE(m_cleanFiles.count(kSecondSectorLost) && m_cleanFiles.count(kFirstSectorLost) &&
                    m_cleanFiles.count(m_damage.damagedFile));
        m_damage.bad = {RecordSector(m_cleanFiles.at(kSecondSectorLost)) + 1, RecordSector(m_cleanFiles.at(kFirstSectorLost)),
                        DataSector(m_cleanFiles.at(m_damage.damagedFile)) + m_damage.damagedOffset / 512};
        m_damage.lostRecords = {kSecondSectorLost, kFirstSectorLost};
        CBasicPartitionDevice volume(&clean, kVolumeStart, kVolumeSectors);
        m_cleanRecovered = RecoverAll(&volume, m_cleanTree.get(), velta::test::ScratchDir("clean"));
        ASSERT_GT(m_cleanRecovered.files.size(), 60u);
    }

    MemoryDevice Damaged() const {
        MemoryDevice disk(m_bytes);
        for (uint64_t s : m_damage.bad) disk.AddBadSectors(s, 1);
        return disk;
    }

    // What the damaged tree must hold: the undamaged one less the records on bad sectors.
    std::set<std::string> ExpectedPaths(const std::map<std::string, const CFileNode*>& clean) const {
        std::set<std::string> paths;
        for (const auto& [path, node] : clean) paths.insert(path);
        for (const std::string& lost : m_damage.lostRecords) paths.erase(lost);
        return paths;
    }

    // Every file the undamaged tree recovered comes back the same, the damaged one with zeros in its bad sector
    // and counted as failed, the lost records not at all.
    void ExpectRecovered(const Recovered& damaged, const Recovered& clean) const {
        for (const auto& [path, sum] : clean.files) {
            const std::string got = SumOf(damaged, path.substr(path.find('/') + 1));
            bool lost = false;
            for (const std::string& l : m_damage.lostRecords) lost = lost || path.ends_with(l);
            if (lost) {
                EXPECT_EQ(got, "") << path;
            } else if (path == m_damage.damagedFile || path.ends_with("/" + m_damage.damagedFile)) {
                std::string expected;
                for (const auto& row : velta::test::ReadManifest(m_image + ".manifest")) {
                    if (row[2] == m_damage.damagedFile) expected = row[3];
                }
                EXPECT_EQ(sum, expected);
                std::string withZeros = m_damagedFileBytes;
                EXPECT_EQ(got, velta::test::Sha256Bytes(withZeros)) << path;
            } else {
                EXPECT_EQ(got, sum) << path;
            }
        }
        EXPECT_EQ(damaged.failed, clean.failed + 1);
    }

    std::string m_image;
    std::string m_bytes;
    FileTreeHandle<CFileSystemNode> m_cleanTree;
    std::map<std::string, const CFileNode*> m_cleanFiles;
    Recovered m_cleanRecovered;
    Damage m_damage;
    std::string m_damagedFileBytes;
};

}  // namespace

TEST_F(NtfsUnreadableSectors, VolumeTreeLosesOnlyTheRecordsOnBadSectors) {
    MemoryDevice disk = Damaged();
    FileTreeHandle<CFileSystemNode> tree = VolumeTree(disk);
    ASSERT_NE(tree, nullptr);
    const std::map<std::string, const CFileNode*> files = Files(tree.get());
    std::set<std::string> paths;
    for (const auto& [path, node] : files) paths.insert(path);
    EXPECT_EQ(paths, ExpectedPaths(m_cleanFiles));
    EXPECT_LE(velta::test::MostReadsOf(disk, m_damage.bad), 2u);

    // big.bin as it was, with zeros in place of its one bad sector.
    m_damagedFileBytes = m_bytes.substr(DataSector(files.at("big.bin")) * 512, 300000);
    std::fill_n(m_damagedFileBytes.begin() + static_cast<std::ptrdiff_t>(m_damage.damagedOffset), 512, '\0');
    CBasicPartitionDevice volume(&disk, kVolumeStart, kVolumeSectors);
    ExpectRecovered(RecoverAll(&volume, tree.get(), velta::test::ScratchDir("damaged")), m_cleanRecovered);
}

TEST_F(NtfsUnreadableSectors, FoundPartitionTreeLosesOnlyTheRecordsOnBadSectors) {
    MemoryDevice cleanDisk(m_bytes);
    DeepTree clean;
    ScanAndBuild(cleanDisk, clean);
    if (HasFatalFailure()) return;
    const std::map<std::string, const CFileNode*> cleanFiles = Files(clean.root.get());
    ASSERT_TRUE(cleanFiles.count(kSecondSectorLost) && cleanFiles.count(kFirstSectorLost));
    const Recovered cleanRecovered = RecoverAll(&cleanDisk, clean.root.get(), velta::test::ScratchDir("clean-deep"));

    MemoryDevice disk = Damaged();
    DeepTree damaged;
    ScanAndBuild(disk, damaged, [&] { disk.reads.clear(); });
    if (HasFatalFailure()) return;
    const std::map<std::string, const CFileNode*> files = Files(damaged.root.get());
    std::set<std::string> paths;
    for (const auto& [path, node] : files) paths.insert(path);
    EXPECT_EQ(paths, ExpectedPaths(cleanFiles));
    EXPECT_LE(velta::test::MostReadsOf(disk, m_damage.bad), 2u) << "by the tree build";

    m_damagedFileBytes = m_bytes.substr(DataSector(m_cleanFiles.at("big.bin")) * 512, 300000);
    std::fill_n(m_damagedFileBytes.begin() + static_cast<std::ptrdiff_t>(m_damage.damagedOffset), 512, '\0');
    ExpectRecovered(RecoverAll(&disk, damaged.root.get(), velta::test::ScratchDir("damaged-deep")), cleanRecovered);
}
