// The FAT and exFAT deep scan on a real partitioned disk whose table is gone: candidates with their exact
// geometry, trees against fls, recoveries byte for byte, damaged boot sectors and FATs, crafted faults, and the
// searcher's stored directory records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "ExFatImageWriter.h"
#include "FatTestSupport.h"
#include "engine/MemoryStream.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "raw/CRAWSearchController.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// Start sectors of the three volumes on the fixture disk. They adjoin: 2048 + 32768 = 34816, and
// 34816 + 81920 = 116736.
constexpr uint64_t kFat16Start = 2048, kFat32Start = 34816, kExFatStart = 116736;

// Runs the job at once on the calling thread, so the search needs no worker thread in these tests.
const velta::JobRunner kInPlace = [](const std::function<void()>& job) { job(); };

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which the bytes of UTF-8 names would be where char
    // is signed. Non-ASCII letters are not folded as characters.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Live nodes below the root by lower-cased path ("Raw Files" left out); folders end with '/'.
std::map<std::string, const CFileNode*> LivePaths(const CFileNode* root, bool withDeleted = false) {
    std::map<std::string, const CFileNode*> out;
    // Folders still to be visited, each with the path that its children's names are added to. An
    // empty prefix marks the root.
    std::vector<std::pair<const CFileNode*, std::string>> stack{{root, ""}};
    while (!stack.empty()) {
        auto [node, prefix] = stack.back();
        stack.pop_back();
        for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            const IFileProperties* p = c->GetProperties();
            // Left out at the top level only; a user's folder of that name deeper down would stay
            // in.
            if (prefix.empty() && std::string(p->GetName()) == "Raw Files") continue;
            // Skipping a deleted folder also skips what lies below it, as it isn't pushed on the
            // stack.
            if (!withDeleted && (p->GetStateFlags() & kStateDeleted) != 0) continue;
            std::string path = prefix + Lower(p->GetName());
            if (c->IsDirectory()) path += "/";
            out[path] = c;
            if (c->IsDirectory()) stack.push_back({c, path});
        }
    }
    return out;
}

// The file's bytes through its run list.
std::string Extract(IStorageDevice& device, const CFileNode* node) {
    // Run starts count in clusters from cluster0, which is a device sector, so a run begins at
    // cluster0 + start * spc.
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    node->GetGeometry(&cluster0, &spc);
    std::unique_ptr<IDataRunList> runs(node->GetProperties()->CreateDataRunList());
    const int64_t size = node->GetProperties()->GetFileSize();
    std::string out;
    if (!runs) return out;
    for (const DataRun& r : runs->Runs()) {
        std::string chunk(static_cast<size_t>(r.count) * spc * 512, '\0');
        // The text is returned in place of the content, so the comparison in the test fails and
        // shows why.
        if (!device.ReadSectors(chunk.data(), cluster0 + r.start * spc, r.count * spc)) return "read failed";
        out += chunk;
        if (static_cast<int64_t>(out.size()) >= size) break;
    }
    // Cuts off the slack of the last cluster: 9000 bytes in three clusters of 4096 are read as
    // 12288. When the runs cover less than the file size the result stays short and isn't padded,
    // so the gap shows.
    out.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(out.size()))));
    return out;
}

// One deep scan with the FAT searcher alone, kept so candidates' trees can be built.
struct Scan {
    // Runs the whole deep scan in the constructor. With carve the raw searcher works in the same
    // pass, and both are given the hit list before the scan starts.
    explicit Scan(const std::string& image, bool carve = false) : device(image.c_str()) {
        CIntelligentSearchController search;
        search.SetDevice(&device);
        search.AddController(new CFATSearchController);
        if (carve) search.AddController(new CRAWSearchController);
        SetRawFileInfoListForAll(search.controllers, &hits);
        EXPECT_TRUE(RunIntelligentSearch(nullptr, &search, kInPlace));
        // The controllers are moved out because building a tree needs the searchers that found the
        // candidate. Clearing the list afterwards leaves them with Scan, whose destructor deletes
        // them.
        controllers = std::move(search.controllers);
        search.controllers.clear();
        CollectRankedCandidates(controllers, device.GetTotalSectors(), candidates);
    }
    ~Scan() {
        for (CSearchedPartitionInfo* c : candidates) delete c;
        for (IFileSystemSearchController* c : controllers) delete c;
    }
    // The downcast is valid for the FAT and exFAT types, whose candidates come from the FAT
    // searcher; don't call it with another type.
    CFATSearchedPartitionInfo* At(int64_t start, uint32_t type) {
        for (CSearchedPartitionInfo* c : candidates) {
            if (c->startSector == start && c->fileSystemType == type) return static_cast<CFATSearchedPartitionInfo*>(c);
        }
        return nullptr;
    }
    // The tree is built by the controllers kept here and with this device, so use it while the
    // Scan is alive.
    FileTreeHandle<> Tree(CSearchedPartitionInfo* c, int index = 0) {
        return FileTreeHandle<>(BuildFileTreeByFsType(controllers, c, &device, index, nullptr));
    }

    // Members are destroyed in reverse order after the destructor's body, so the device and the
    // hit list outlive the controllers that were given pointers to them.
    CImageFileDevice device;
    CRawFileInfoList hits;
    SearchControllerList controllers;
    CandidateList candidates;
};

// The rank velta-probe's deep scan gives the candidate of that type at that start; 0 when it lists none.
int ProbeCandidateRank(const std::string& image, uint32_t type, uint64_t start) {
    // Reads the probe's tab-separated listing, in which a candidate line carries rank, type and
    // start in that order. Errors go to /dev/null so that they don't mix with the lines.
    std::string listing;
    EXPECT_EQ(RunShell("'" + ProbePath() + "' deepscan '" + image + "' 2>/dev/null", &listing), 0);
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("candidate\t", 0) != 0) continue;
        // Skips "candidate" and its tab, 10 characters. The stream then treats the remaining tabs
        // as white space between the numbers.
        std::istringstream f(line.substr(10));
        int r = 0;
        uint32_t t = 0;
        uint64_t s = 0;
        f >> r >> t >> s;
        if (t == type && s == start) return r;
    }
    // The failure carries the whole listing; callers stop on the 0 with ASSERT_GT.
    ADD_FAILURE() << "no candidate of type " << type << " at " << start << " in\n" << listing;
    return 0;
}

void ZeroSectors(const std::string& path, uint64_t first, uint64_t count) {
    WriteBytesAt(path, first * 512, std::string(count * 512, '\0'));
}

// The cases share one cached fixture that they don't write to; each works on copies in its own
// scratch folder, so damage done by one can't reach another.
class FatDeepDisk : public ::testing::Test {
protected:
    // Runs once for the suite. The base image is made by a script and kept in a cache, with its
    // exFAT volume and its manifest beside it under the same name plus a suffix.
    static void SetUpTestSuite() {
        ASSERT_TRUE(ToolsInstalled({"sfdisk", "mkfs.fat", "mcopy", "mkfs.exfat", "fls"}));
        std::string why;
        s_base = CachedFixture("make-fat-deep-disk.sh", "", "fat-deep.img", why);
        ASSERT_FALSE(s_base.empty()) << why;
        // Keys are lower-cased paths as LivePaths gives them. Names and contents have to match
        // what Filled writes, as the byte comparison and the file count rest on this table.
        s_exfatFiles = {{"read me.txt", std::string(3000, 'r')},
                        {"docs/inner file.bin", std::string(9000, 'i')},
                        {"docs/sub folder/deep.bin", std::string(5000, 'd')}};
    }

    // The fixture disk with its exFAT volume filled by our writer (no tool fills one without mounting), in the
    // running case's own folder.
    static std::string Filled(const std::string& dir) {
        // Works on the exFAT volume as an image of its own, since the writer expects the boot
        // sector at offset 0, and copies it into the disk afterwards.
        const std::string exfat = dir + "/exfat.img";
        const std::string disk = dir + "/filled.img";
        if (RunShell("cp '" + s_base + ".exfat' '" + exfat + "'") != 0) return {};
        {
            ExFatImageWriter w(exfat);
            if (!w.ok()) return {};
            w.AddFile(w.RootCluster(), "read me.txt", std::string(3000, 'r'), true);
            // The set mixes both allocation forms: Docs and its file have FAT chains, while the
            // subfolder and deep.bin are contiguous with NoFatChain. The trees have to follow
            // either kind.
            const ExFatImageWriter::Entry docs = w.AddDirectory(w.RootCluster(), "Docs", true);
            // A directory made by the writer is one cluster long, so its first cluster is enough
            // to address it.
            w.AddFile(docs.firstCluster, "inner file.bin", std::string(9000, 'i'), true);
            const ExFatImageWriter::Entry sub = w.AddDirectory(docs.firstCluster, "Sub folder", false);
            w.AddFile(sub.firstCluster, "deep.bin", std::string(5000, 'd'), false);
            w.PinVolumeSerial(0xE0FA7DEE);
            w.Flush();
        }
        // seek counts in sectors of 512 bytes, and conv=notrunc keeps the part of the disk behind
        // the written volume. An empty result tells the caller that a step failed.
        if (RunShell("cp '" + s_base + "' '" + disk + "' && dd if='" + exfat + "' of='" + disk + "' bs=512 seek=" +
                     std::to_string(kExFatStart) + " conv=notrunc status=none") != 0)
            return {};
        return disk;
    }

    // A copy of the filled disk with its MBR zeroed, and further damage.
    static std::string Damaged(const std::string& name, const std::vector<std::pair<uint64_t, uint64_t>>& zero = {}) {
        const std::string dir = ScratchDir(name);
        const std::string filled = Filled(dir);
        EXPECT_FALSE(filled.empty());
        // A second copy beside filled.img: the damage goes here, while the intact one stays in the
        // folder for the comparison with fls.
        const std::string copy = dir + "/disk.img";
        EXPECT_EQ(RunShell("cp '" + filled + "' '" + copy + "'"), 0);
        // Sector 0 holds the partition table. Without it the scan has to find the volumes by their
        // own structures.
        ZeroSectors(copy, 0, 1);
        for (auto [first, count] : zero) ZeroSectors(copy, first, count);
        return copy;
    }

    // What fls lists of the undamaged volume at start: live entries, lower-cased, folders with '/'.
    static std::set<std::string> FlsPaths(const std::string& filled, uint64_t start) {
        std::string out;
        EXPECT_EQ(RunShell("fls -r -p -o " + std::to_string(start) + " '" + filled + "'", &out), 0);
        std::set<std::string> paths;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t tab = line.find('\t');
            // fls writes '*' before the tab for a deleted entry. Searching for it in front of the
            // tab keeps live files with a '*' in their name.
            if (tab == std::string::npos || line.find('*') < tab) continue;
            const std::string path = line.substr(tab + 1);
            // Names that start with '$' are entries fls adds for file system structures, and a
            // volume label is no file.
            if (path.empty() || path[0] == '$' || path.find("(Volume Label Entry)") != std::string::npos) continue;
            paths.insert(Lower(path) + (line[0] == 'd' ? "/" : ""));
        }
        return paths;
    }

    static inline std::string s_base;
    static inline std::map<std::string, std::string> s_exfatFiles;
};

// What the scan has to report for one volume. Start and length are in sectors; bits is a minimum,
// so further evidence doesn't fail a case.
struct VolumeCase {
    uint32_t type;
    uint64_t start, sectors;
    uint32_t spc;
    uint32_t bits;  // evidence bits the candidate carries at least
};

// The FAT rows ask for evidence of both FAT copies; the exFAT row asks for the first copy alone.
// The cluster sizes all differ, 4, 1 and 8 sectors, so a geometry taken from the wrong volume is
// noticed.
const VolumeCase kVolumes[] = {
    {kFsFat16, kFat16Start, 32768, 4,
     kFATEvidenceFAT16Boot | kFATEvidenceFirstCopy | kFATEvidenceFirstCopyUsed | kFATEvidenceSecondCopy |
         kFATEvidenceSecondCopyUsed},
    {kFsFat32, kFat32Start, 81920, 1,
     kFATEvidenceFAT32Boot | kFATEvidenceFirstCopy | kFATEvidenceFirstCopyUsed | kFATEvidenceSecondCopy |
         kFATEvidenceSecondCopyUsed},
    {kFsExFat, kExFatStart, 32768, 8, kFATEvidenceExFATBoot | kFATEvidenceFirstCopy | kFATEvidenceFirstCopyUsed},
};

TEST_F(FatDeepDisk, FindsEachVolumeWithItsGeometryAndRanksThemFirst) {
    Scan scan(Damaged("deep-find"));
    ASSERT_GE(scan.candidates.size(), 3u);
    // A set, because the three volumes have to lead the ranking but their order among themselves
    // is open.
    std::set<int64_t> topStarts;
    for (size_t i = 0; i < 3; ++i) topStarts.insert(scan.candidates[i]->startSector);
    EXPECT_EQ(topStarts, (std::set<int64_t>{kFat16Start, kFat32Start, kExFatStart}));
    for (const VolumeCase& v : kVolumes) {
        SCOPED_TRACE(v.start);
        const CFATSearchedPartitionInfo* c = scan.At(static_cast<int64_t>(v.start), v.type);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->totalSectors, static_cast<int64_t>(v.sectors));
        EXPECT_EQ(c->sectorsPerCluster, v.spc);
        // Masked with the expected bits before comparing, which lets the candidate carry more of
        // them.
        EXPECT_EQ(c->evidenceFlags & v.bits, v.bits);
        EXPECT_EQ(c->chosen, 1u);
    }
}

TEST_F(FatDeepDisk, TreesHoldWhatFlsListsOnTheUndamagedCopy) {
    const std::string disk = Damaged("deep-trees");
    // Damaged leaves the intact disk in the same folder under this name.
    const std::string filled = disk.substr(0, disk.rfind('/')) + "/filled.img";
    Scan scan(disk);
    for (const VolumeCase& v : kVolumes) {
        SCOPED_TRACE(v.start);
        CFATSearchedPartitionInfo* c = scan.At(static_cast<int64_t>(v.start), v.type);
        ASSERT_NE(c, nullptr);
        FileTreeHandle<> tree = scan.Tree(c);
        ASSERT_NE(tree, nullptr);
        std::set<std::string> got;
        for (const auto& [path, node] : LivePaths(tree.get())) got.insert(path);
        const std::set<std::string> expected = FlsPaths(filled, v.start);
        // An empty list from fls would let the loop below pass without checking a path.
        ASSERT_FALSE(expected.empty());
        // One direction only: whatever fls lists must be in the tree, while the tree may hold
        // more.
        for (const std::string& path : expected) EXPECT_TRUE(got.count(path)) << path;
    }
}

TEST_F(FatDeepDisk, FilesOfTheRebuiltTreesComeBackByteForByte) {
    Scan scan(Damaged("deep-bytes"));
    std::map<std::string, std::string> shaByPath;  // "fat16/projects/plan.bin"
    // A manifest row starts with the volume's kind and the path; the fourth column is the SHA-256
    // of the content.
    for (const std::vector<std::string>& row : ReadManifest(s_base + ".manifest")) shaByPath[row[0] + "/" + Lower(row[1])] = row[3];
    size_t checked = 0;
    for (const VolumeCase& v : kVolumes) {
        CFATSearchedPartitionInfo* c = scan.At(static_cast<int64_t>(v.start), v.type);
        ASSERT_NE(c, nullptr);
        FileTreeHandle<> tree = scan.Tree(c);
        ASSERT_NE(tree, nullptr);
        const std::map<std::string, const CFileNode*> paths = LivePaths(tree.get());
        const std::string kind = v.type == kFsFat16 ? "fat16" : v.type == kFsFat32 ? "fat32" : "exfat";
        for (const auto& [path, node] : paths) {
            if (node->IsDirectory()) continue;
            if (kind == "exfat") {
                // Asserted before the lookup, since operator[] would add an empty entry for an
                // unknown path and spoil the count at the end.
                ASSERT_TRUE(s_exfatFiles.count(path)) << path;
                EXPECT_EQ(Extract(scan.device, node), s_exfatFiles[path]) << path;
            } else {
                ASSERT_TRUE(shaByPath.count(kind + "/" + path)) << path;
                EXPECT_EQ(Sha256Bytes(Extract(scan.device, node)), shaByPath[kind + "/" + path]) << path;
            }
            ++checked;
        }
    }
    // Each file found was a known one and paths are unique within a tree, so equal counts mean
    // that none is missing.
    EXPECT_EQ(checked, shaByPath.size() + s_exfatFiles.size());
}

// The probe's tree and recover of a candidate by rank go through the same searcher.
TEST_F(FatDeepDisk, ProbeRecoverOfACandidateRestoresItsFiles) {
    const std::string disk = Damaged("deep-probe");
    // recover takes a rank and not a start sector, so the rank is looked up in the listing the
    // probe gives for the same image.
    const int rank = ProbeCandidateRank(disk, kFsFat32, kFat32Start);
    ASSERT_GT(rank, 0);
    const std::string out = ScratchDir("deep-probe-out");
    ASSERT_EQ(RunShell("'" + ProbePath() + "' recover '" + disk + "' '" + out + "' --candidate " + std::to_string(rank) +
                       " >/dev/null 2>&1"),
              0);
    std::map<std::string, std::string> got;
    // The first folder of a recovered path is dropped, because the manifest's paths start at the
    // volume's root: "x/Projects/plan.bin" is compared as "projects/plan.bin".
    for (const auto& [path, sha] : Sha256Tree(out)) got[Lower(path.substr(path.find('/') + 1))] = sha;
    size_t checked = 0;
    for (const std::vector<std::string>& row : ReadManifest(s_base + ".manifest")) {
        if (row[0] != "fat32") continue;
        // A file that wasn't recovered reads as an empty hash here and fails with its path.
        EXPECT_EQ(got[Lower(row[1])], row[3]) << row[1];
        ++checked;
    }
    // Fixes the number of rows compared, so a manifest without fat32 rows can't pass.
    EXPECT_EQ(checked, 7u);
}

// Cameras and toys pad the type text with NULs. Such a volume is listed, its deleted files come back through its own
// file system, and a deep scan finds it and brings back its live files too, byte for byte with what mtools copies
// out and what the fixture deleted.
struct NulTypeCase {
    const char* name;  // the make-fat-image.sh kind
    uint32_t type;
    const char* label;
    size_t typeText;                // offset of the type text in the boot sector
    std::vector<uint64_t> copies;  // the boot sectors that carry it
};

class NulPaddedTypeText : public ::testing::TestWithParam<NulTypeCase> {};

TEST_P(NulPaddedTypeText, VolumeIsListedFoundAndRecovered) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy"}));
    const NulTypeCase& c = GetParam();
    const std::string image = CopyFatFixture(c.name, std::string("nul-type-") + c.name);
    ASSERT_FALSE(image.empty());
    // The type text is 8 bytes, five of text and three of padding: "FAT16" and three blanks become
    // "FAT16" and three NULs.
    for (uint64_t sector : c.copies) WriteBytesAt(image, sector * 512 + c.typeText + 5, std::string(3, '\0'));

    // mtools reads the volume by its geometry and never looks at the type text.
    const std::string oracle = ScratchDir(std::string("nul-type-mcopy-") + c.name);
    // MTOOLS_SKIP_CHECK keeps mtools from refusing the image. What it copies out is the reference
    // for the live files, independent of our own code.
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mcopy -s -n -i '" + image + "' '::/*' '" + oracle + "/'"), 0);
    std::map<std::string, std::string> live, deleted;
    for (const auto& [path, sha] : Sha256Tree(oracle)) live[Lower(path)] = sha;
    ASSERT_GE(live.size(), 4u);
    // Rows with "0" in the fourth column are files the fixture deleted; mcopy can't deliver them,
    // so their hashes come from the manifest.
    for (const std::vector<std::string>& row : ReadManifest(FatFixtureDir(c.name) + "/" + c.name + ".manifest"))
        if (row[3] == "0") deleted[Lower(row[0])] = row[2];
    ASSERT_FALSE(deleted.empty());

    std::string listing;
    // The image is handed to the probe through an environment variable and listed like a device,
    // which tests the ordinary detection apart from the deep scan below.
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES='" + image + "' '" + ProbePath() + "' devices", &listing), 0);
    EXPECT_NE(listing.find(std::string("\t") + FileSystemTypeName(c.type) + "\t" + c.label + "\t0\t0\t0\t0:0+"), std::string::npos)
        << listing;

    const int rank = ProbeCandidateRank(image, c.type, 0);
    ASSERT_GT(rank, 0);

    // insert keeps entries that are already there, so where a deleted file has the path of a live
    // one, the live content is expected.
    std::map<std::string, std::string> liveAndDeleted = live;
    liveAndDeleted.insert(deleted.begin(), deleted.end());
    // The plain recovery is held to the deleted files, the recovery of a deep-scan candidate to
    // the live ones as well.
    const std::pair<std::string, const std::map<std::string, std::string>*> runs[] = {
        {"", &deleted}, {" --candidate " + std::to_string(rank), &liveAndDeleted}};
    for (const auto& [options, expected] : runs) {
        SCOPED_TRACE(options);
        // Each run gets its own folder, so files of the first can't satisfy the second.
        const std::string out = ScratchDir(std::string("nul-type-out-") + c.name + (options.empty() ? "" : "-candidate"));
        ASSERT_EQ(RunShell("'" + ProbePath() + "' recover '" + image + "' '" + out + "'" + options + " >/dev/null 2>&1"), 0);
        std::map<std::string, std::string> got;
        for (const auto& [path, sha] : Sha256Tree(out)) got[Lower(path.substr(path.find('/') + 1))] = sha;
        // Compares in one direction: files beyond the expected ones are allowed, a missing one
        // gives an empty hash and fails.
        for (const auto& [path, sha] : *expected) EXPECT_EQ(got[path], sha) << path;
    }
}

// FAT12 and FAT16 keep the type text at offset 54, FAT32 at 82 because of its longer parameter
// block. The fat32 case patches sector 6 too, the backup boot sector, which would otherwise still
// carry the blanks.
INSTANTIATE_TEST_SUITE_P(MkfsFat, NulPaddedTypeText,
                         ::testing::Values(NulTypeCase{"fat12", kFsFat12, "FLOPPYVOL", 54, {0}},
                                           NulTypeCase{"fat16", kFsFat16, "DATAVOL", 54, {0}},
                                           NulTypeCase{"fat32", kFsFat32, "CHAINLABEL", 82, {0, 6}}),
                         ParamName());

// The first device sector of a file node, through its run list.
int64_t FirstSector(const CFileNode* node) {
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    node->GetGeometry(&cluster0, &spc);
    std::unique_ptr<IDataRunList> runs(node->GetProperties()->CreateDataRunList());
    if (!runs || runs->Runs().empty()) return -1;
    return cluster0 + runs->Runs().front().start * spc;
}

// "Raw Files" leaves out what carving found in clusters of live files: the live picture is not carved again, the
// deleted one's clusters are free and its carved copy stays.
TEST_F(FatDeepDisk, RawFilesLeaveOutPicturesInClustersOfLiveFiles) {
    // true adds the raw searcher, without which there would be no hits to leave out.
    Scan scan(Damaged("deep-raw"), true);
    CFATSearchedPartitionInfo* c = scan.At(static_cast<int64_t>(kFat32Start), kFsFat32);
    ASSERT_NE(c, nullptr);
    FileTreeHandle<> tree = scan.Tree(c);
    ASSERT_NE(tree, nullptr);
    const std::map<std::string, const CFileNode*> all = LivePaths(tree.get(), true);
    ASSERT_TRUE(all.count("music/cover.jpg"));
    const int64_t live = FirstSector(all.at("music/cover.jpg"));
    // Picks the picture in the same folder that isn't the live cover; -1 stays when there is none
    // and the assert below stops the test.
    int64_t deleted = -1;
    for (const auto& [path, node] : all) {
        if (path.rfind("music/", 0) == 0 && path.find(".jpg") != std::string::npos && path != "music/cover.jpg")
            deleted = FirstSector(node);
    }
    ASSERT_GT(deleted, 0);
    // Both pictures must have been carved. If the live one had been missed by the carver, its
    // absence from "Raw Files" would prove nothing.
    ASSERT_NE(scan.hits.FindAtSector(static_cast<uint64_t>(live)), nullptr);
    ASSERT_NE(scan.hits.FindAtSector(static_cast<uint64_t>(deleted)), nullptr);
    const CFileNode* raw = nullptr;
    for (const CFileNode* n = tree->GetFirstChild(); n != nullptr; n = n->GetNextSibling())
        if (std::string(n->GetProperties()->GetName()) == "Raw Files") raw = n;
    ASSERT_NE(raw, nullptr);
    std::set<int64_t> carved;
    std::vector<const CFileNode*> stack{raw};
    // The carved files may lie in subfolders, so the whole branch is walked. They are compared by
    // first sector, as a carved file doesn't know its original name.
    while (!stack.empty()) {
        const CFileNode* n = stack.back();
        stack.pop_back();
        for (const CFileNode* k = n->GetFirstChild(); k != nullptr; k = k->GetNextSibling()) {
            if (k->IsDirectory()) stack.push_back(k);
            else carved.insert(FirstSector(k));
        }
    }
    EXPECT_FALSE(carved.count(live));
    EXPECT_TRUE(carved.count(deleted));
}

TEST_F(FatDeepDisk, Fat32WithoutItsBootSectorIsFoundFromTheBackup) {
    // Zeroes the main boot sector alone; the backup and both FATs stay, so the full tree can still
    // be read.
    Scan scan(Damaged("deep-backup", {{kFat32Start, 1}}));
    const CFATSearchedPartitionInfo* c = scan.At(static_cast<int64_t>(kFat32Start), kFsFat32);
    ASSERT_NE(c, nullptr);
    // Equality over the boot bits, not a minimum: the backup has to be the one boot sector that
    // counted.
    EXPECT_EQ(c->evidenceFlags & kFATEvidenceBootAll, static_cast<uint32_t>(kFATEvidenceFAT32BackupBoot));
    EXPECT_EQ(c->totalSectors, 81920);
    EXPECT_EQ(c->searcherScore, 300 + 45);
    FileTreeHandle<> tree = scan.Tree(const_cast<CFATSearchedPartitionInfo*>(c));
    ASSERT_NE(tree, nullptr);
    // Four levels down, which takes intact FAT chains and the right cluster size to reach.
    EXPECT_TRUE(LivePaths(tree.get()).count("projects/alpha/deep/deepest file.bin"));
}

// Boot sector, backup and both FATs gone: only folder evidence is left. The data area's true cluster size is the
// one whose folders agree; the first-level folders land under the root with their contiguous files.
TEST_F(FatDeepDisk, FolderEvidenceAloneFindsTheTrueClusterSize) {
    const std::string disk = Damaged("deep-folders");
    uint8_t boot[512];
    {
        // The layout is read while the boot sector still exists, as the wiped area and the
        // expected data start both depend on it.
        CImageFileDevice d(disk.c_str());
        ASSERT_TRUE(d.ReadSectors(boot, kFat32Start, 1));
    }
    const uint32_t reserved = boot[14] | boot[15] << 8;
    // Sectors per FAT as a 32-bit little-endian value. The top byte is widened first, since
    // shifting it by 24 as an int could run into the sign bit.
    const uint32_t fat = boot[36] | boot[37] << 8 | boot[38] << 16 | static_cast<uint32_t>(boot[39]) << 24;
    // Clears from the boot sector through the second FAT, which takes the backup in the reserved
    // sectors along. The data area stays whole.
    ZeroSectors(disk, kFat32Start, reserved + 2ull * fat);
    const int64_t c0 = static_cast<int64_t>(kFat32Start + reserved + 2ull * fat);

    CImageFileDevice device(disk.c_str());
    // The searcher is driven by hand, without ranking: SetDevice, Prepare, AnalyzeSectors over the
    // device, then CollectPartitions. The candidates collected belong to the test, which deletes
    // them at the end.
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    ASSERT_TRUE(searcher.Prepare());
    SearchStats stats;
    ASSERT_TRUE(searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats));
    CandidateList found;
    searcher.CollectPartitions(found);
    size_t inFat32 = 0;
    CFATSearchedPartitionInfo* folderCandidate = nullptr;
    for (CSearchedPartitionInfo* c : found) {
        // The other two volumes still have their boot sectors and give candidates of their own;
        // only those whose data area starts inside the FAT32 volume are looked at.
        if (c->cluster0Sector < static_cast<int64_t>(kFat32Start) || c->cluster0Sector >= static_cast<int64_t>(kExFatStart)) continue;
        ++inFat32;
        EXPECT_EQ(c->sectorsPerCluster, 1u);
        EXPECT_GT(c->matchedFolders, 0);
        // cluster0Sector is the sector of cluster 2, the start of the data area, which here has to
        // be worked out from the folders alone.
        EXPECT_EQ(c->cluster0Sector, c0);
        folderCandidate = static_cast<CFATSearchedPartitionInfo*>(c);
    }
    // One candidate exactly: the folders mustn't leave a second one with another cluster size or
    // start.
    EXPECT_EQ(inFat32, 1u);
    ASSERT_NE(folderCandidate, nullptr);
    EXPECT_EQ(folderCandidate->fileSystemType, static_cast<uint32_t>(kFsFat32));

    FileTreeHandle<> tree(searcher.BuildFileTree(folderCandidate, &device, 0, nullptr));
    ASSERT_NE(tree, nullptr);
    // Keyed by the bare file name, since the folder part of a path can't be expected back without
    // the root.
    std::map<std::string, std::string> sha;
    for (const std::vector<std::string>& row : ReadManifest(s_base + ".manifest"))
        if (row[0] == "fat32") sha[Lower(row[1].substr(row[1].rfind('/') + 1))] = row[3];
    // The names of first-level folders lived in the root, which is gone: they are made up, directly under the root.
    size_t matched = 0;
    for (const auto& [path, node] : LivePaths(tree.get(), true)) {
        if (node->IsDirectory()) continue;
        const std::string name = path.substr(path.rfind('/') + 1);
        if (!sha.count(name)) continue;
        EXPECT_EQ(Sha256Bytes(Extract(device, node)), sha[name]) << path;
        if (name == "plan.bin") {
            // The parent is the folder with a made-up name, and its parent has to be the root
            // itself.
            EXPECT_EQ(node->GetParent()->GetParent(), tree.get()) << path;
        }
        // The root's own sectors are directory fragments: their files come back under "Lost Folders".
        if (name == "notes.txt") {
            EXPECT_EQ(std::string(node->GetParent()->GetParent()->GetProperties()->GetName()).rfind("Lost Folders", 0), 0u);
        }
        ++matched;
    }
    EXPECT_EQ(matched, 7u);
    for (CSearchedPartitionInfo* c : found) delete c;
}

TEST_F(FatDeepDisk, ExFatRootMeetsTheCandidateOfTheBackupBootRegion) {
    // Sector 0 of the volume is wiped, its backup at sector 12 isn't, so the scan finds the volume
    // through the backup first.
    const std::string disk = Damaged("deep-exfat-root", {{kExFatStart, 1}});
    CImageFileDevice device(disk.c_str());
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    ASSERT_TRUE(searcher.Prepare());
    SearchStats stats;
    ASSERT_TRUE(searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats));
    // The root: heap offset and root cluster of the backup boot sector.
    uint8_t boot[512];
    // Sector 12 of the volume is the boot sector of the backup region, with the same fields as the
    // main one.
    ASSERT_TRUE(device.ReadSectors(boot, kExFatStart + 12, 1));
    const uint32_t heap = boot[88] | boot[89] << 8 | boot[90] << 16 | static_cast<uint32_t>(boot[91]) << 24;
    const uint32_t root = boot[96] | boot[97] << 8 | boot[98] << 16 | static_cast<uint32_t>(boot[99]) << 24;
    // Both fields are relative to the volume, hence kExFatStart. The root lies (root - 2) clusters
    // of 8 sectors into the heap.
    const uint64_t rootSector = kExFatStart + heap + (root - 2ull) * 8;
    const size_t before = searcher.CandidateCount();
    // Loads the sectors around the root into the searcher's window, which has to happen before the
    // root is examined from there.
    ASSERT_TRUE(searcher.FillWindow(rootSector, 3));
    EXPECT_TRUE(searcher.ExFatRootCandidate(static_cast<int64_t>(rootSector)));
    EXPECT_EQ(searcher.CandidateCount(), before);  // it met the backup's candidate of the same geometry
    CandidateList found;
    searcher.CollectPartitions(found);
    bool seen = false;
    for (CSearchedPartitionInfo* c : found) {
        auto* f = static_cast<CFATSearchedPartitionInfo*>(c);
        if (c->startSector == static_cast<int64_t>(kExFatStart) && c->fileSystemType == kFsExFat) {
            seen = true;
            // Meeting the root adds no boot evidence: of the boot bits, the backup's is the one
            // set.
            EXPECT_EQ(f->evidenceFlags & kFATEvidenceBootAll, static_cast<uint32_t>(kFATEvidenceExFATBackupBoot));
        }
        delete c;
    }
    EXPECT_TRUE(seen);
}

// An exFAT root whose Allocation Bitmap entry has length 0, with no boot sector to give the volume's size: the
// cluster size would be a division by zero clusters.
TEST_F(FatDeepDisk, ExFatRootWithAnEmptyBitmapEndsCleanly) {
    const std::string image = ScratchDir("deep-empty-bitmap") + "/exfat.img";
    ASSERT_EQ(RunShell("cp '" + s_base + ".exfat' '" + image + "'"), 0);
    // Used to locate the root directory; the patch itself is written past it with WriteBytesAt.
    ExFatImageWriter w(image);
    ASSERT_TRUE(w.ok());
    const uint64_t rootOffset = w.ClusterOffset(w.RootCluster());
    std::string root = ReadBytesAt(image, rootOffset, 512);
    bool patched = false;
    for (size_t at = 0; at < 512; at += 32) {
        if (static_cast<uint8_t>(root[at]) == 0x81) {
            // Bytes 24 to 31 of the Allocation Bitmap entry are its length in bytes, from which
            // the number of clusters would follow.
            std::fill(root.begin() + at + 24, root.begin() + at + 32, '\0');
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    WriteBytesAt(image, rootOffset, root);
    // Both boot sectors go, the main one and the backup at sector 12; with either left, the
    // volume's size would be known.
    ZeroSectors(image, 0, 1);
    ZeroSectors(image, 12, 1);
    CImageFileDevice device(image.c_str());
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    ASSERT_TRUE(searcher.Prepare());
    ASSERT_TRUE(searcher.FillWindow(rootOffset / 512, 3));
    // The root is tried directly first, then the full scan must get through the same sector and
    // list no exFAT volume.
    EXPECT_FALSE(searcher.ExFatRootCandidate(static_cast<int64_t>(rootOffset / 512)));
    SearchStats stats;
    EXPECT_TRUE(searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats));
    CandidateList found;
    searcher.CollectPartitions(found);
    for (CSearchedPartitionInfo* c : found) {
        EXPECT_NE(c->fileSystemType, static_cast<uint32_t>(kFsExFat));
        delete c;
    }
}

// exFAT clusters of 256 sectors take the large-cluster walk, whose directories are read in pieces of 128 sectors.
TEST(FATSearchControllerTest, ExFatOfLargeClustersRebuildsItsTree) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat"}));
    const std::string image = ScratchDir("exfat-large") + "/big.img";
    ASSERT_TRUE(MakeExFatImage(image, 64ull << 20, "128K", "BIGCLUSTER"));
    // 200000 bytes take two clusters of 131072 and 70000 take one, so the chained file has a link
    // to follow.
    const std::string a(200000, 'a'), b(70000, 'b');
    {
        ExFatImageWriter w(image);
        ASSERT_TRUE(w.ok());
        // 128K clusters are the point of the test, so a different choice by mkfs.exfat stops it
        // here.
        ASSERT_EQ(w.ClusterBytes(), 128u * 1024);
        const ExFatImageWriter::Entry dir = w.AddDirectory(w.RootCluster(), "Big folder", true);
        w.AddFile(dir.firstCluster, "a.bin", a, true);
        w.AddFile(w.RootCluster(), "b.bin", b, false);
        w.Flush();
    }
    CImageFileDevice device(image.c_str());
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    ASSERT_TRUE(searcher.Prepare());
    SearchStats stats;
    ASSERT_TRUE(searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats));
    CandidateList found;
    searcher.CollectPartitions(found);
    CFATSearchedPartitionInfo* exfat = nullptr;
    for (CSearchedPartitionInfo* c : found)
        if (c->fileSystemType == kFsExFat && c->startSector == 0) exfat = static_cast<CFATSearchedPartitionInfo*>(c);
    ASSERT_NE(exfat, nullptr);
    // 131072 / 512 sectors.
    EXPECT_EQ(exfat->sectorsPerCluster, 256u);
    FileTreeHandle<> tree(searcher.BuildFileTree(exfat, &device, 0, nullptr));
    ASSERT_NE(tree, nullptr);
    const std::map<std::string, const CFileNode*> paths = LivePaths(tree.get());
    ASSERT_TRUE(paths.count("big folder/a.bin"));
    ASSERT_TRUE(paths.count("b.bin"));
    EXPECT_EQ(Extract(device, paths.at("big folder/a.bin")), a);
    EXPECT_EQ(Extract(device, paths.at("b.bin")), b);
    for (CSearchedPartitionInfo* c : found) delete c;
}

// The parameter is the device's size in sectors and whether a FAT12 candidate is expected on it.
class Fat12DeviceLimit : public ::testing::TestWithParam<std::pair<uint64_t, bool>> {};

TEST_P(Fat12DeviceLimit, KeepsAFat12CandidateOnlyBelowTheLimit) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat"}));
    const std::string image = ScratchDir("fat12-limit-" + std::to_string(GetParam().first)) + "/floppy.img";
    // A 1440 KiB floppy of 2880 sectors. The fixed serial and --invariant make the image the same
    // in each run.
    ASSERT_EQ(RunShell("mkfs.fat -C -F12 --invariant -i 12AB34CD '" + image + "' 1440 >/dev/null"), 0);
    // The floppy at the start of a device that reports the sectors of the case; the rest reads as zeros.
    MemoryDevice device(ReadFileBytes(image));
    // The volume is unchanged between the cases; the device's size is the one thing that decides.
    device.PadWithZeros(GetParam().first);
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    ASSERT_TRUE(searcher.Prepare());
    SearchStats stats;
    ASSERT_TRUE(searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats));
    CandidateList found;
    searcher.CollectPartitions(found);
    bool fat12 = false;
    for (CSearchedPartitionInfo* c : found) {
        // The candidates are all deleted in the loop, so it goes on after a match.
        if (c->fileSystemType == kFsFat12 && c->startSector == 0) fat12 = true;
        delete c;
    }
    EXPECT_EQ(fat12, GetParam().second);
}

// The two sizes differ by one sector: 524160 is still allowed and 524161 is not.
INSTANTIATE_TEST_SUITE_P(Sectors, Fat12DeviceLimit,
                         ::testing::Values(std::make_pair(uint64_t{524160}, true), std::make_pair(uint64_t{524161}, false)),
                         [](const ::testing::TestParamInfo<std::pair<uint64_t, bool>>& info) {
                             // GoogleTest accepts letters, digits and underscores in a case name,
                             // so the number gets a plain prefix.
                             return "sectors" + std::to_string(info.param.first);
                         });

// "." names a cluster whose offset passes 32 bits at 128 sectors a cluster: the 32-bit product the boot sectors
// meet on wraps, while the candidate itself is worked out in 64 bits and refused as starting before the device.
TEST(FATSearchControllerTest, FolderOffsetsPast32BitsMakeNoCandidate) {
    MemoryDevice device(4096);
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    // Cluster 0x02000002 lies 0x02000000 clusters into the data area; times 128 that is exactly
    // 2^32 sectors, which wraps to 0 in 32 bits. In 64 bits the data area would start at 100 -
    // 2^32, before the device.
    EXPECT_EQ(searcher.CreateCandidateFromFolder(100, 0x02000002, 128), nullptr);
    // The same folder without a given cluster size: no size may lead to a candidate, and the
    // collected list below confirms that none was kept.
    EXPECT_FALSE(searcher.CandidatesFromDirCluster(100, 0x02000002));
    CandidateList found;
    searcher.CollectPartitions(found);
    EXPECT_TRUE(found.empty());
}

TEST(FATSearchControllerTest, SavedRecordsReadBackInTheirOrder) {
    for (bool withExFat : {false, true}) {
        SCOPED_TRACE(withExFat);
        // A device of directory sectors: two FAT directory starts and, optionally, an exFAT folder set.
        MemoryDevice device(64);
        // Writes the "." and ".." entries that open a directory. Only the low byte of each cluster
        // number is stored, so the values have to stay below 256. Offsets 43 and 58 are the
        // attribute and cluster of the second entry, 32 + 11 and 32 + 26.
        auto dirStart = [&](uint64_t s, uint16_t dot, uint16_t dotdot) {
            uint8_t* e = device.Sector(s);
            std::memcpy(e, ".          ", 11);
            e[11] = 0x10, e[26] = static_cast<uint8_t>(dot);
            std::memcpy(e + 32, "..         ", 11);
            e[43] = 0x10, e[58] = static_cast<uint8_t>(dotdot);
        };
        // Two linked folders: cluster 5 under the root, and cluster 9 whose parent is cluster 5.
        dirStart(10, 5, 0);
        dirStart(20, 9, 5);
        CFATSearchController searcher;
        searcher.SetDevice(&device);
        SearchStats stats;
        ASSERT_TRUE(searcher.AnalyzeSectors(0, 64, &stats));
        ASSERT_EQ(searcher.DirectorySectors().size(), 2u);
        MemoryStream stream;
        searcher.Save(&stream);
        // The stream ends with the exFAT count, so these four bytes can be replaced by a count of
        // 1 and one record, without a device that holds an exFAT folder.
        if (withExFat) {
            // The exFAT count is written even when 0; a stream with one exFAT record reads it back.
            ASSERT_EQ(stream.data.substr(stream.data.size() - 4), std::string(4, '\0'));
            stream.data.resize(stream.data.size() - 4);
            ExFATDirRecord rec;
            // The key is set as well, because the loaded records are looked up by it below.
            rec.sector = 40, rec.offset = 64, rec.firstCluster = rec.key = 77;
            uint8_t bytes[16];
            rec.Encode(bytes);
            // The count as the stream stores it, 32 bits with the low byte first.
            const uint8_t one[4] = {1, 0, 0, 0};
            stream.Write(one, 4);
            stream.Write(bytes, 16);
        }
        // A count and two FAT records of 16 bytes, then the exFAT count and its records: 40 bytes,
        // or 56 with the added one.
        EXPECT_EQ(stream.data.size(), 4 + 2 * 16 + 4 + (withExFat ? 16u : 0u));
        CFATSearchController loaded;
        loaded.Load(&stream);
        // Load has to consume the stream to its end; a different record size would leave bytes
        // over or run short.
        EXPECT_EQ(stream.position, stream.data.size());
        ASSERT_EQ(loaded.DirectorySectors().size(), 2u);
        // The FAT records are looked up by their sector.
        const FATDirSectorRecord& second = loaded.DirectorySectors().at(20);
        EXPECT_EQ(second.DotCluster(), 9u);
        EXPECT_EQ(second.DotDotCluster(), 5u);
        ASSERT_EQ(loaded.ExFATDirectories().size(), withExFat ? 1u : 0u);
        if (withExFat) {
            const ExFATDirRecord& r = loaded.ExFATDirectories().at(77);
            EXPECT_EQ(r.sector, 40);
            EXPECT_EQ(r.offset, 64u);
        }
        MemoryStream again;
        loaded.Save(&again);
        // Saving what was loaded has to give the same bytes, which covers fields and record order
        // that the checks above don't look at.
        EXPECT_EQ(again.data, stream.data);
    }
}

}  // namespace
