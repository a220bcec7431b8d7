// Deep scans of a real NTFS disk damaged in the ways users meet, the trees rebuilt from what the scan saw, and the
// rules of that rebuild over built evidence.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IFileProperties.h"
#include "engine/ntfs/CNTFSFoundTreeBuilder.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/model/IDataRunList.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"


namespace {

// The first run's start: a cluster for an NTFS file, a sector for a carved one.
int64_t FirstRunStart(const CFileNode* node) {
    std::unique_ptr<IDataRunList> runs(node->GetProperties()->CreateDataRunList());
    return runs && !runs->Runs().empty() ? runs->Runs().front().start : -1;
}

constexpr int64_t kVolumeStart = 2048;
constexpr int64_t kBootTotal = 81919;  // the volume's sectors less the backup boot sector

struct Layout {
    int64_t mft = -1;
    int64_t mirror = -1;
};

Layout ReadLayout(const std::string& image) {
    Layout layout;
    std::istringstream in(velta::test::ReadFileBytes(image + ".layout"));
    for (std::string key; in >> key;) {
        int64_t value;
        in >> value;
        (key == "mft" ? layout.mft : layout.mirror) = value;
    }
    return layout;
}

void Zero(MemoryDevice& device, int64_t sector, int count) {
    std::memset(device.Sector(static_cast<uint64_t>(sector)), 0, static_cast<size_t>(count) * 512);
}

// Paths with a trailing D for deleted files, folders left out; a leading "LostFilesN/" does not count.
std::set<std::string> TreeFiles(const CFileNode* root) {
    std::set<std::string> out;
    std::vector<std::pair<const CFileNode*, std::string>> todo{{root, ""}};
    while (!todo.empty()) {
        auto [node, path] = todo.back();
        todo.pop_back();
        for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            std::string name = c->GetProperties()->GetName();
            if (node == root && name.rfind("LostFiles", 0) == 0) name.clear();
            if (node == root && name == "Raw Files") continue;
            const std::string childPath = name.empty() ? path : path + (path.empty() ? "" : "/") + name;
            if (c->GetProperties()->IsDirectory()) {
                todo.push_back({c, childPath});
            } else {
                out.insert(childPath + ((c->GetProperties()->GetStateFlags() & kStateDeleted) ? " D" : ""));
            }
        }
    }
    return out;
}

// What fls lists of the undamaged volume: its files, deleted ones marked, metadata left out.
std::set<std::string> FlsFiles(const std::string& image) {
    std::string out;
    EXPECT_EQ(velta::test::RunShell("fls -r -p -o 2048 '" + image + "'", &out), 0);
    std::set<std::string> files;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line[2] != 'r') continue;  // files only
        const std::string path = line.substr(tab + 1);
        if (path[0] == '$' || path.find("/$") != std::string::npos) continue;
        files.insert(path + (line.find(" * ") != std::string::npos ? " D" : ""));
    }
    return files;
}

std::string DeepScanImage(std::string& why) {
    return velta::test::CachedFixture("make-ntfs-deepscan-disk.sh", "", "ntfs-deepscan.img", why);
}

struct Ranked {
    std::unique_ptr<CNTFSSearchController> search = std::make_unique<CNTFSSearchController>();
    CandidateList candidates;
    ~Ranked() {
        for (CSearchedPartitionInfo* c : candidates) delete c;
    }
};

void DeepScan(MemoryDevice& device, Ranked& out, CRawFileInfoList* hits = nullptr) {
    CIntelligentSearchController pass;
    pass.SetDevice(&device);
    pass.AddController(out.search.get());
    out.search->SetRawFileInfoList(hits);
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &pass, [](const std::function<void()>& job) { job(); }));
    pass.controllers.clear();
    std::vector<IFileSystemSearchController*> searchers{out.search.get()};
    CollectRankedCandidates(searchers, device.GetTotalSectors(), out.candidates);
}

const CSearchedNTFSPartitionInfo& First(const Ranked& ranked) {
    return *dynamic_cast<const CSearchedNTFSPartitionInfo*>(ranked.candidates.at(0));
}

struct DamageCase {
    const char* name;
    std::function<void(MemoryDevice&, const Layout&)> damage;
    uint32_t bitsSet;
    uint32_t bitsClear;
    bool mftFromMirror;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class NtfsDeepScanDamage : public ::testing::TestWithParam<DamageCase> {};

// The true volume ranks first with the evidence its damage leaves, and its rebuilt tree holds what fls lists of
// the undamaged copy; the deleted files recover byte for byte through the probe.
TEST_P(NtfsDeepScanDamage, RanksTheVolumeFirstAndRebuildsItsTree) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"fls", "sfdisk", "mkntfs"}));
    std::string why;
    const std::string image = DeepScanImage(why);
    if (image.empty()) GTEST_SKIP() << why;
    const Layout layout = ReadLayout(image);
    ASSERT_GT(layout.mft, kVolumeStart);
    const DamageCase& c = GetParam();
    MemoryDevice device(velta::test::ReadFileBytes(image));
    c.damage(device, layout);

    Ranked ranked;
    DeepScan(device, ranked);
    ASSERT_FALSE(ranked.candidates.empty());
    const CSearchedNTFSPartitionInfo& first = First(ranked);
    EXPECT_EQ(first.fileSystemType, 3u);
    EXPECT_EQ(first.startSector, kVolumeStart);
    EXPECT_EQ(first.sectorsPerCluster, 8u);
    EXPECT_EQ(first.chosen, 1u);
    EXPECT_EQ(first.evidenceFlags & c.bitsSet, c.bitsSet) << std::hex << first.evidenceFlags;
    EXPECT_EQ(first.evidenceFlags & c.bitsClear, 0u) << std::hex << first.evidenceFlags;
    EXPECT_EQ(first.mftStartSector, c.mftFromMirror ? layout.mirror : layout.mft);
    EXPECT_GE(first.searcherScore, 300);
    // mkntfs writes the reference $AttrDef; its $UpCase is the table the searcher compares with.
    EXPECT_EQ(first.attrDefSectorsFound, 5);
    EXPECT_EQ(first.upCaseSectorsFound, 256);
    EXPECT_GT(first.matchedFolders, 0);  // the 60-file folder's index buffer

    CSearchedNTFSPartitionInfo* candidate = dynamic_cast<CSearchedNTFSPartitionInfo*>(ranked.candidates[0]);
    FileTreeHandle<> root = ranked.search->BuildFileTree(candidate, &device, 0, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->GetProperties()->GetName()), "1 NTFS");
    EXPECT_EQ(TreeFiles(root.get()), FlsFiles(image));
    root.reset();

    // The probe scans a damaged file the same way and recovers the deleted files.
    const std::string dir = velta::test::ScratchDir(std::string("deep-") + c.name);
    const std::string damaged = dir + "/disk.img";
    velta::test::WriteFileBytes(damaged, std::string(reinterpret_cast<const char*>(device.Sector(0)),
                                                     static_cast<size_t>(device.GetTotalSectors() * 512)));
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " recover " + damaged + " " + dir +
                                    "/out --candidate 1 --deleted >/dev/null 2>&1"),
              0);
    const std::map<std::string, std::string> recovered = velta::test::Sha256Tree(dir + "/out");
    int deleted = 0;
    for (const auto& row : velta::test::ReadManifest(image + ".manifest")) {
        if (row[0] != "D") continue;
        ++deleted;
        bool found = false;
        for (const auto& [path, sum] : recovered) {
            if (path.size() >= row[2].size() && path.compare(path.size() - row[2].size(), row[2].size(), row[2]) == 0) {
                EXPECT_EQ(sum, row[3]) << row[2];
                found = true;
            }
        }
        EXPECT_TRUE(found) << row[2];
    }
    EXPECT_EQ(deleted, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, NtfsDeepScanDamage,
    ::testing::Values(
        DamageCase{"undamaged", [](MemoryDevice&, const Layout&) {}, 0x1 | 0x2 | 0x4, 0x8, false},
        DamageCase{"mbr_zeroed", [](MemoryDevice& d, const Layout&) { Zero(d, 0, 1); }, 0x1 | 0x2 | 0x4, 0x8, false},
        // The $MFT evidence ranks first; the backup gives a candidate of its own at the same start.
        DamageCase{"mbr_and_boot_sector_zeroed",
                   [](MemoryDevice& d, const Layout&) {
                       Zero(d, 0, 1);
                       Zero(d, kVolumeStart, 1);
                   },
                   0x4, 0x1, false},
        DamageCase{"both_boot_sectors_zeroed",
                   [](MemoryDevice& d, const Layout&) {
                       Zero(d, kVolumeStart, 1);
                       Zero(d, kVolumeStart + kBootTotal, 1);
                   },
                   0x4, 0x1 | 0x2, false},
        // The table's first record is gone: the mirror's copy places the volume.
        DamageCase{"record_0_zeroed", [](MemoryDevice& d, const Layout& l) { Zero(d, l.mft, 2); }, 0x1 | 0x2 | 0x10,
                   0x4, true}),
    velta::test::ParamName());

// With the main boot sector gone the backup still gives its own candidate at the volume's start.
TEST(NtfsDeepScan, BackupBootSectorAloneNamesTheStart) {
    std::string why;
    const std::string image = DeepScanImage(why);
    if (image.empty()) GTEST_SKIP() << why;
    MemoryDevice device(velta::test::ReadFileBytes(image));
    Zero(device, kVolumeStart, 1);
    Ranked ranked;
    DeepScan(device, ranked);
    bool backup = false;
    bool asMain = false;
    for (const CSearchedPartitionInfo* c : ranked.candidates) {
        const auto& n = *dynamic_cast<const CSearchedNTFSPartitionInfo*>(c);
        backup |= n.startSector == kVolumeStart && (n.evidenceFlags & 0x2) != 0;
        asMain |= n.startSector == kVolumeStart + kBootTotal && n.evidenceFlags == 0x1;
    }
    EXPECT_TRUE(backup);
    EXPECT_TRUE(asMain);
}

// A volume under 0x5000 sectors is never reported, whatever evidence it has.
TEST(NtfsDeepScan, SmallVolumeIsNotReported) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkntfs"}));
    const std::string dir = velta::test::ScratchDir("small-ntfs");
    ASSERT_EQ(velta::test::RunShell("cd " + dir + " && rm -f v.img d.img && truncate -s 8M v.img && "
                                    "mkntfs -F -Q -q -c 4096 -p 2048 -H 255 -S 63 v.img >/dev/null 2>&1 && "
                                    "truncate -s 16M d.img && dd if=v.img of=d.img bs=512 seek=2048 conv=notrunc "
                                    "status=none"),
              0);
    MemoryDevice device(velta::test::ReadFileBytes(dir + "/d.img"));
    Ranked ranked;
    DeepScan(device, ranked);
    for (const CSearchedPartitionInfo* c : ranked.candidates) {
        EXPECT_GE(c->totalSectors, 0x5000);
        EXPECT_NE(c->startSector, kVolumeStart);
    }
}

class NtfsFoundTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_image = DeepScanImage(why);
        if (m_image.empty()) GTEST_SKIP() << why;
        m_device = std::make_unique<MemoryDevice>(velta::test::ReadFileBytes(m_image));
        DeepScan(*m_device, m_ranked, &m_hits);
        ASSERT_FALSE(m_ranked.candidates.empty());
        m_candidate = *dynamic_cast<CSearchedNTFSPartitionInfo*>(m_ranked.candidates[0]);
        m_mft.clear();
        for (const auto& l : m_ranked.search->MftLocations()) m_mft.push_back(std::make_unique<MftLocation>(*l));
        m_runs = m_ranked.search->FileRecordRuns();
    }
    FileTreeHandle<> Build(IDIRBuildCallback* callback = nullptr) {
        CNTFSFoundTreeBuilder builder;
        return builder.Run(NTFSEvidenceLists{&m_mft, &m_runs}, &m_candidate, &m_hits, m_device.get(), 0, callback);
    }

    std::string m_image;
    std::unique_ptr<MemoryDevice> m_device;
    CRawFileInfoList m_hits;
    Ranked m_ranked;
    CSearchedNTFSPartitionInfo m_candidate;
    std::vector<std::unique_ptr<MftLocation>> m_mft;
    std::vector<FileRecordRun> m_runs;
};

// Without the $MFT every record is an orphan: nothing is placed from the root, all of it under one LostFiles1.
TEST_F(NtfsFoundTree, WithoutTheMftEverythingIsLost) {
    m_candidate.useMftFile = 0;
    FileTreeHandle<> root = Build();
    ASSERT_NE(root, nullptr);
    int lost = 0;
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        const std::string name = c->GetProperties()->GetName();
        if (name == "Raw Files") continue;
        EXPECT_EQ(name, "LostFiles1");
        ++lost;
    }
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(TreeFiles(root.get()), FlsFiles(m_image));
}

// A $MFT record that is not the first sector of its cluster places nothing; with only-in-MFT set nothing is left.
TEST_F(NtfsFoundTree, MisplacedMftRecordGivesNothingWhenOnlyMftCounts) {
    for (auto& l : m_mft) l->SetRecordSector(l->GetRecordSector() + 1);
    m_candidate.mftFilesOnly = 1;
    EXPECT_EQ(Build(), nullptr);
    m_candidate.mftFilesOnly = 0;
    FileTreeHandle<> root = Build();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TreeFiles(root.get()), FlsFiles(m_image));
}

// A stored candidate's geometry is checked before anything is divided by it.
TEST_F(NtfsFoundTree, UnusableGeometryBuildsNothing) {
    for (uint32_t spc : {0u, 3u, 256u}) {
        m_candidate.sectorsPerCluster = spc;
        EXPECT_EQ(Build(), nullptr) << spc;
    }
    CSearchedPartitionInfo notNtfs;
    notNtfs.sectorsPerCluster = 8;
    CNTFSFoundTreeBuilder builder;
    EXPECT_EQ(builder.Run(NTFSEvidenceLists{&m_mft, &m_runs}, &notNtfs, &m_hits, m_device.get(), 0, nullptr), nullptr);
}

class CancelOnAdvance : public IDIRBuildCallback {
public:
    int BeginStep(const char*, int) override { return 0; }
    int Advance(int) override { return kCallbackCancelled; }
    int SetPos(int) override { return 0; }
    int EndStep() override { return 0; }
    int IsCancelled() override { return m_cancelled ? kCallbackCancelled : kCallbackContinue; }
    bool m_cancelled = false;
};

// A cancelled build leaves no tree (and, under the leak checker, nothing allocated).
TEST_F(NtfsFoundTree, CancelledBuildFreesItsTree) {
    CancelOnAdvance callback;
    EXPECT_EQ(Build(&callback), nullptr);
}

// Carved hits in clusters the tree's files use are left out of "Raw Files"; hits in free clusters stay.
TEST_F(NtfsFoundTree, RawFilesKeepOnlyHitsInFreeClusters) {
    FileTreeHandle<> plain = Build();
    ASSERT_NE(plain, nullptr);
    int64_t bigSector = -1;
    std::vector<std::pair<const CFileNode*, int>> todo{{plain.get(), 0}};
    while (!todo.empty()) {
        const CFileNode* n = todo.back().first;
        todo.pop_back();
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (std::string(c->GetProperties()->GetName()) == "big.bin") {
                bigSector = kVolumeStart + FirstRunStart(c) * 8;
            }
            todo.push_back({c, 0});
        }
    }
    plain.reset();
    ASSERT_GT(bigSector, kVolumeStart);
    for (const uint64_t sector : {static_cast<uint64_t>(bigSector), uint64_t{2048 + 8 * 9000}}) {
        auto* hit = new CRawFileInfo;
        hit->startSector = sector;
        hit->typeCode = 1;
        hit->size = 4096;
        m_hits.Add(hit);
    }
    FileTreeHandle<> root = Build();
    ASSERT_NE(root, nullptr);
    const CFileNode* raw = root->GetFirstChild();
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(std::string(raw->GetProperties()->GetName()), "Raw Files");
    std::vector<const CFileNode*> nodes{raw};
    std::set<int64_t> kept;
    while (!nodes.empty()) {
        const CFileNode* n = nodes.back();
        nodes.pop_back();
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (c->GetProperties()->IsDirectory()) {
                nodes.push_back(c);
            } else {
                kept.insert(FirstRunStart(c));
            }
        }
    }
    EXPECT_EQ(kept, std::set<int64_t>{2048 + 8 * 9000});
}

// Records no range lists are read too when they lie within a chunk of a listed one, and only those.
TEST_F(NtfsFoundTree, UnlistedRecordsNearAListedOneAreUsed) {
    const Layout layout = ReadLayout(m_image);
    m_runs = {FileRecordRun(layout.mft + 2 * 64)};  // "docs", record 64: the chunk reaches record 127
    FileTreeHandle<> root = Build();
    ASSERT_NE(root, nullptr);
    const std::set<std::string> files = TreeFiles(root.get());
    EXPECT_TRUE(files.count("docs/readme.txt"));
    EXPECT_TRUE(files.count("docs/a/b/deep.txt"));
    EXPECT_TRUE(files.count("many/a_rather_long_file_name_to_fill_the_index_00.txt"));
    EXPECT_FALSE(files.count("big.bin"));  // record 130
}

}  // namespace

TEST(NtfsFoundTreeChunks, CoverRecordsInsideThePartition) {
    struct Case {
        const char* name;
        std::vector<FileRecordRun> ranges;
        int64_t start, total;
        uint64_t device;
        std::vector<std::pair<int64_t, uint32_t>> chunks;
    };
    auto run = [](int64_t first, int64_t count) {
        FileRecordRun r(first);
        r.recordCount = count;
        return r;
    };
    const Case cases[] = {
        // Records 100..298: a chunk at 100 covers up to 227, the next starts at the first record past it.
        {"two_chunks", {run(100, 100)}, 0, 10000, 10000, {{100, 128}, {228, 128}}},
        // A range starting before the partition is entered at its first record inside; the chunk is clipped.
        {"starts_before", {run(1000, 3)}, 1002, 10, 10000, {{1002, 10}}},
        {"beyond_device", {run(100, 100)}, 0, 10000, 200, {{100, 128}}},
        {"later_ranges_within_a_chunk", {run(10, 1), run(50, 1), run(200, 1)}, 0, 1000, 1000, {{10, 128}, {200, 128}}},
        {"nothing_inside", {run(10, 2)}, 100, 100, 1000, {}},
        // A crafted count does not make the walk take a step per record.
        {"huge_count", {run(0, INT64_MAX / 4)}, 0, 300, 1000, {{0, 128}, {128, 128}, {256, 44}}},
    };
    for (const Case& c : cases) {
        const std::vector<RecordChunk> got = PlanRecordChunks(c.ranges, c.start, c.total, c.device);
        ASSERT_EQ(got.size(), c.chunks.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.chunks[i].first) << c.name;
            EXPECT_EQ(got[i].length, c.chunks[i].second) << c.name;
        }
    }
}

TEST(NtfsFoundTreeMarks, RunsMarkRangesSparseMarksNothing) {
    struct Case {
        const char* name;
        std::vector<DataRun> runs;
        uint32_t spc;
        int64_t size;
        std::set<uint64_t> marked;
    };
    const Case cases[] = {
        {"whole_run", {{10, 4}}, 8, 4 * 4096, {10, 11, 12, 13}},
        {"size_ends_marking", {{10, 4}}, 8, 4097, {10, 11}},
        {"sparse_counts_bytes", {{kSparseRunStart, 2}, {20, 2}}, 8, 4 * 4096, {20, 21}},
        {"cut_to_vector", {{95, 1000}}, 1, int64_t{1} << 40, {95, 96, 97, 98, 99}},
        {"past_vector", {{500, 10}}, 1, 5120, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> bits(4, 0);
        MarkRunClusters(bits, 100, c.runs, c.spc, c.size);
        std::set<uint64_t> got;
        for (uint64_t i = 0; i < 100; ++i) {
            if ((bits[i / 32] >> (i % 32)) & 1) got.insert(i);
        }
        EXPECT_EQ(got, c.marked) << c.name;
    }
    // One sector per cluster: a 1024-byte record covers two clusters.
    std::vector<uint32_t> bits(4, 0);
    MarkSectorCluster(bits, 100, 1000 + 5, 1000, 1);
    EXPECT_EQ(bits[0], 0x60u);
    MarkSectorCluster(bits, 100, 1000 + 64, 1000, 8);
    EXPECT_EQ(bits[0], 0x160u);
    MarkSectorCluster(bits, 100, 999, 1000, 8);  // before the partition
    EXPECT_EQ(bits[0], 0x160u);
}

TEST(NtfsFoundTreeContexts, MftRecordMustStartItsClusterAndRunsEndInside) {
    CSearchedNTFSPartitionInfo info;
    info.cluster0Sector = 2048;
    info.sectorsPerCluster = 8;
    info.totalSectors = 8000;
    struct Case {
        const char* name;
        int64_t recordSector;
        int64_t lcn, length;
        bool accepted;
    };
    for (const Case c : {Case{"at_its_cluster", 2048 + 4 * 8, 4, 16, true}, Case{"one_sector_off", 2048 + 4 * 8 + 1, 4, 16, false},
                         Case{"other_cluster", 2048 + 5 * 8, 4, 16, false}, Case{"last_cluster_inside", 2048 + 4 * 8, 4, 996, true},
                         Case{"runs_reach_the_end", 2048 + 4 * 8, 4, 997, false}}) {
        MftLocation location;
        location.SetRecordSector(c.recordSector);
        location.GetRuns().Append(NTFSRun{c.lcn, 0, c.length});
        EXPECT_EQ(CNTFSFoundTreeBuilder::AcceptMftCandidate(info, location), c.accepted) << c.name;
    }
}

// The probe prints the NTFS candidate on its candidate line and the evidence on standard error, and lists the
// candidate's tree in the tree format.
TEST(NtfsDeepScanProbe, PrintsTheCandidateItsEvidenceAndItsTree) {
    std::string why;
    const std::string image = DeepScanImage(why);
    if (image.empty()) GTEST_SKIP() << why;
    const Layout layout = ReadLayout(image);
    const std::string dir = velta::test::ScratchDir("deep-probe");
    std::string out;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " deepscan " + image + " 2>" + dir + "/err.txt", &out), 0);
    EXPECT_NE(out.find("candidate\t1\t3\t2048\t81912\t1.0000\t1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("counter\tNTFS Boot Records\t2\n"), std::string::npos) << out;
    const std::string err = velta::test::ReadFileBytes(dir + "/err.txt");
    EXPECT_NE(err.find("candidate 1: NTFS evidence 0x27, searcher score 370, $MFT at " + std::to_string(layout.mft) + "\n"),
              std::string::npos)
        << err;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " tree " + image + " --candidate 1 --deleted 2>/dev/null", &out), 0);
    EXPECT_EQ(out, "-\t0\tdocs/\nD\t20000\tdocs/gone.bin\n-\t0\tphotos/\nD\t9027\tphotos/gone.jpg\n-\t0\told/\n"
                   "D\t5600\told/notes.txt\n");
    EXPECT_NE(velta::test::RunShell(velta::test::ProbePath() + " tree " + image + " --candidate 9 >/dev/null 2>&1"), 0);
}
