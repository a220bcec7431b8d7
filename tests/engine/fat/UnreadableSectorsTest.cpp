// A FAT32 card made by mkfs.fat and mtools whose sectors fail in its tables, a directory and file data: the tree
// loses only what lies on bad sectors, recovery writes the rest byte for byte, and no bad sector is read more than
// twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/fat/CFATDBR.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "support/BadSectorReads.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"
#include "platform/ByteReader.h"

using velta::test::RunShell;

namespace {

constexpr uint64_t kReservedSectors = 32;
constexpr int kManyFiles = 40;

// Files by path, folders left out.
void CollectFiles(const CFileNode* node, const std::string& prefix, std::set<std::string>& out) {
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        const std::string path = prefix + c->GetProperties()->GetName();
        if (c->IsDirectory()) {
            CollectFiles(c, path + "/", out);
        } else {
            out.insert(path);
        }
    }
}

// The clusters mshowfat lists for a file or folder.
std::vector<uint32_t> Clusters(const std::string& image, const std::string& path) {
    std::string out;
    EXPECT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + image + "' '::" + path + "'", &out), 0);
    std::vector<uint32_t> clusters;
    const std::regex range("<([0-9]+)(-([0-9]+))?>");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), range); it != std::sregex_iterator(); ++it) {
        const uint32_t first = static_cast<uint32_t>(std::stoul((*it)[1]));
        const uint32_t last = (*it)[3].matched ? static_cast<uint32_t>(std::stoul((*it)[3])) : first;
        for (uint32_t c = first; c <= last; ++c) clusters.push_back(c);
    }
    return clusters;
}

// A 40 MiB FAT32 card of one-sector clusters: MANY holds 40 short-named files, so its three clusters hold 16
// entries each ("." and ".." first); BIG.BIN's chain runs over two sectors of the table.
struct Card {
    std::string image;
    std::string bytes;
    uint32_t fatSectors = 0;
    uint64_t dataStart = 0;
    std::vector<uint32_t> manyClusters;
    std::vector<uint32_t> bigClusters;

    uint64_t ClusterSector(uint32_t cluster) const { return dataStart + cluster - 2; }
};

const Card& TheCard() {
    static Card card = [] {
        Card c;
        const std::string dir = velta::test::ScratchDir("fat32-card");
        c.image = dir + "/card.img";
        std::string script = "set -e; cd '" + dir + "'; export MTOOLS_SKIP_CHECK=1; truncate -s 40M card.img; "
                             "mkfs.fat -F32 -s 1 --invariant -i CAFE0051 card.img >/dev/null; mmd -i card.img ::/MANY; ";
        for (int i = 0; i < kManyFiles; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.TXT", i);
            script += std::string("yes 'line of ") + name + "' | head -c " + std::to_string(100 + i) + " > " + name +
                      "; mcopy -i card.img " + name + " ::/MANY/" + name + "; ";
        }
        script += "seq 1 12000 | head -c 60000 > BIG.BIN; mcopy -i card.img BIG.BIN ::/BIG.BIN";
        if (RunShell(script) != 0) return c;
        c.bytes = velta::test::ReadFileBytes(c.image);
        MemoryDevice device(c.bytes);
        c.fatSectors = velta::ByteReader(device.Sector(0), 512).le32(36);
        c.dataStart = kReservedSectors + 2ull * c.fatSectors;
        c.manyClusters = Clusters(c.image, "/MANY");
        c.bigClusters = Clusters(c.image, "/BIG.BIN");
        return c;
    }();
    return card;
}

struct Recovered {
    std::map<std::string, std::string> files;  // path under the dated folder, sha256
    int failed = 0;
};

Recovered RecoverAll(MemoryDevice& device, CFileNode* root, const std::string& dir) {
    Recovered out;
    static_cast<CFileSystemNode*>(root)->ToggleCheck(root, false);
    RecoverTreeJob job;
    EXPECT_EQ(RecoverCheckedTree(nullptr, &device, job, root, dir.c_str(), nullptr), 1);
    // Paths as the tree names them, below the folder the writer gives the volume's root.
    for (const auto& [path, sum] : velta::test::Sha256Tree(job.createdFolder)) {
        out.files[path.find("MANY/") != std::string::npos ? path.substr(path.find("MANY/"))
                  : path.find('/') == std::string::npos ? path : path.substr(path.rfind('/') + 1)] = sum;
    }
    out.failed = job.filesFailed.load();
    return out;
}

std::string ManyName(int i) {
    char name[24];
    std::snprintf(name, sizeof name, "MANY/F%02d.TXT", i);
    return name;
}

struct DamageCase {
    const char* name;
    std::vector<uint64_t> (*bad)(const Card&);
    std::vector<std::string> (*lost)();
    bool bigDamaged;  // the last bad sector lies in BIG.BIN, which is written with zeros there
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class FatUnreadableSectors : public ::testing::TestWithParam<DamageCase> {};

std::vector<std::string> NothingLost() { return {}; }

}  // namespace

namespace {

// The quick tree of the card, or the tree of the first candidate a deep scan of it ranks.
using TreeBuilder = FileTreeHandle<CFileNode> (*)(MemoryDevice& device);

FileTreeHandle<CFileNode> QuickTree(MemoryDevice& device) {
    return FileTreeHandle<CFileNode>(
        QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR::kTypeFAT32), &device, nullptr, true));
}

FileTreeHandle<CFileNode> FoundTree(MemoryDevice& device) {
    CFATSearchController search;
    CIntelligentSearchController pass;
    pass.SetDevice(&device);
    pass.AddController(&search);
    EXPECT_TRUE(RunIntelligentSearch(nullptr, &pass, [](const std::function<void()>& job) { job(); }));
    pass.controllers.clear();
    CandidateList candidates;
    std::vector<IFileSystemSearchController*> searchers{&search};
    CollectRankedCandidates(searchers, device.GetTotalSectors(), candidates);
    FileTreeHandle<CFileNode> root;
    if (!candidates.empty() && candidates[0]->startSector == 0) {
        // Only the tree build's own reads are counted.
        device.reads.clear();
        root = search.BuildFileTree(candidates[0], &device, 0, nullptr);
    }
    for (CSearchedPartitionInfo* c : candidates) delete c;
    return root;
}

void ExpectReadableSectorsKept(const DamageCase& c, TreeBuilder build) {
    const Card& card = TheCard();
    ASSERT_FALSE(card.bytes.empty());
    ASSERT_EQ(card.manyClusters.size(), 3u);
    ASSERT_EQ(card.bigClusters.size(), 118u);
    ASSERT_GE(card.bigClusters.back(), 128u) << "BIG.BIN's chain should reach the table's second sector";

    MemoryDevice clean(card.bytes);
    FileTreeHandle<CFileNode> cleanTree = build(clean);
    ASSERT_NE(cleanTree, nullptr);
    std::set<std::string> expected;
    CollectFiles(cleanTree.get(), "", expected);
    ASSERT_GE(expected.size(), kManyFiles + 1u);
    const Recovered cleanRecovered = RecoverAll(clean, cleanTree.get(), velta::test::ScratchDir(std::string("clean-") + c.name));
    EXPECT_EQ(cleanRecovered.failed, 0);

    MemoryDevice device(card.bytes);
    const std::vector<uint64_t> bad = c.bad(card);
    for (uint64_t s : bad) device.AddBadSectors(s, 1);
    FileTreeHandle<CFileNode> tree = build(device);
    ASSERT_NE(tree, nullptr);
    std::set<std::string> files;
    CollectFiles(tree.get(), "", files);
    for (const std::string& lost : c.lost()) expected.erase(lost);
    EXPECT_EQ(files, expected);

    const Recovered recovered = RecoverAll(device, tree.get(), velta::test::ScratchDir(std::string("damaged-") + c.name));
    EXPECT_LE(velta::test::MostReadsOf(device, bad), 2u) << "by the tree and the recovery";
    std::string big = card.bytes.substr(card.ClusterSector(card.bigClusters.front()) * 512, 60000);
    ASSERT_EQ(velta::test::Sha256Bytes(big), cleanRecovered.files.at("BIG.BIN"));
    if (c.bigDamaged) {
        const uint64_t offset = (bad.back() - card.ClusterSector(card.bigClusters.front())) * 512;
        std::fill_n(big.begin() + static_cast<std::ptrdiff_t>(offset), 512, '\0');
    }
    for (const auto& [path, sum] : cleanRecovered.files) {
        const auto got = recovered.files.find(path);
        if (!expected.count(path)) {
            EXPECT_EQ(got, recovered.files.end()) << path;
        } else if (path == "BIG.BIN") {
            ASSERT_NE(got, recovered.files.end());
            EXPECT_EQ(got->second, velta::test::Sha256Bytes(big));
        } else {
            ASSERT_NE(got, recovered.files.end()) << path;
            EXPECT_EQ(got->second, sum) << path;
        }
    }
    EXPECT_EQ(recovered.failed, c.bigDamaged ? 1 : 0);
}

}  // namespace

TEST_P(FatUnreadableSectors, QuickTreeAndRecoveryKeepEveryReadableSector) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy", "mmd", "mshowfat"}));
    ExpectReadableSectorsKept(GetParam(), QuickTree);
}

TEST_P(FatUnreadableSectors, FoundPartitionTreeAndRecoveryKeepEveryReadableSector) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy", "mmd", "mshowfat"}));
    ExpectReadableSectorsKept(GetParam(), FoundTree);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FatUnreadableSectors,
    ::testing::Values(
        // The table's second sector: its links come from the second copy.
        DamageCase{"FatSectorOfTheFirstCopy", [](const Card&) { return std::vector<uint64_t>{kReservedSectors + 1}; },
                   NothingLost, false},
        // Each copy lost a different sector: together they still give the whole table.
        DamageCase{"FatSectorsOfBothCopies",
                   [](const Card& c) { return std::vector<uint64_t>{kReservedSectors + 1, kReservedSectors + c.fatSectors}; },
                   NothingLost, false},
        // MANY's second cluster: the 16 entries on it are lost, those of its third cluster are not.
        DamageCase{"DirectoryCluster", [](const Card& c) { return std::vector<uint64_t>{c.ClusterSector(c.manyClusters[1])}; },
                   [] {
                       std::vector<std::string> lost;
                       for (int i = 14; i < 30; ++i) lost.push_back(ManyName(i));
                       return lost;
                   },
                   false},
        DamageCase{"FileData", [](const Card& c) { return std::vector<uint64_t>{c.ClusterSector(c.bigClusters[4])}; },
                   NothingLost, true}),
    velta::test::ParamName());
