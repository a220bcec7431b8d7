// The deleted-file tree of real FAT and exFAT images: exactly the deleted files and their folders, restored
// byte for byte through their run lists; backups, crafted loops and cycles.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ExFatImageWriter.h"
#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using namespace velta::test;

namespace {

// The node pointer leads into the tree that was walked, so a listing may be used only while that
// tree's handle is still alive.
struct Listed {
    int64_t size;
    bool deleted;
    const CFileNode* node;
};

// Every node below the root by its path; folders end with '/'.
std::map<std::string, Listed> Paths(const CFileNode* root) {
    // An explicit stack holds each folder still to be opened along with its path prefix. The walk
    // has no visited check and relies on the tree being free of cycles. Two nodes with the same
    // path share one map slot, the later one visited replacing the earlier, so a count of 1 shows
    // that a path exists but not that it is unique.
    std::map<std::string, Listed> out;
    std::vector<std::pair<const CFileNode*, std::string>> stack{{root, ""}};
    while (!stack.empty()) {
        auto [node, prefix] = stack.back();
        stack.pop_back();
        for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            const IFileProperties* p = c->GetProperties();
            std::string path = prefix + p->GetName();
            if (c->IsDirectory()) path += "/";
            out[path] = {p->GetFileSize(), (p->GetStateFlags() & kStateDeleted) != 0, c};
            if (c->IsDirectory()) stack.push_back({c, path});
        }
    }
    return out;
}

struct ManifestRow {
    int64_t size;
    std::string sha256;
    bool reused;
};

// make-fat-image.sh's manifest: path, size, sha256, reused 0/1.
std::map<std::string, ManifestRow> Manifest(const std::string& path) {
    std::map<std::string, ManifestRow> out;
    for (const std::vector<std::string>& f : velta::test::ReadManifest(path)) {
        // A row without exactly four fields is skipped, so an empty or foreign manifest gives an
        // empty map instead of an error. Callers have to notice that themselves.
        if (f.size() == 4) out[f[0]] = {std::stoll(f[1]), f[2], f[3] == "1"};
    }
    return out;
}

// The file's bytes read through its run list, as the writer will read them.
std::string Extract(IStorageDevice& device, const CFileNode* node) {
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    // The geometry turns cluster runs into sectors: run starts count from the cluster at sector
    // cluster0, so a run starting at 3 with 4 sectors per cluster is read from cluster0 + 12.
    node->GetGeometry(&cluster0, &spc);
    std::unique_ptr<IDataRunList> runs(node->GetProperties()->CreateDataRunList());
    std::string out;
    const int64_t size = node->GetProperties()->GetFileSize();
    // Without a run list the result is empty, which fails the content comparison of any file that
    // has data.
    if (!runs) return out;
    for (const DataRun& r : runs->Runs()) {
        // Runs are read as whole clusters of 512-byte sectors, so the text grows past the file
        // size and is trimmed at the end.
        std::string chunk(static_cast<size_t>(r.count) * spc * 512, '\0');
        // The marker text stands in for the content, so a failed read shows up in the caller as a
        // wrong hash or a mismatch.
        if (!device.ReadSectors(chunk.data(), cluster0 + r.start * spc, r.count * spc)) return "read failed";
        out += chunk;
        // Stopping once the size is covered keeps surplus runs from being read.
        if (static_cast<int64_t>(out.size()) >= size) break;
    }
    // The size is capped at what was read. A run list that is too short therefore gives a short
    // string, not one padded with zeros that might pass for a file ending in zeros.
    out.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(out.size()))));
    return out;
}

using Tree = FileTreeHandle<>;

Tree Build(IStorageDevice& device) {
    uint8_t boot[512] = {};
    // The buffer starts zeroed, so a failed read leaves zeros for the type check instead of stack
    // garbage.
    device.ReadSectors(boot, 0, 1);
    uint32_t type = CFATDBR(boot).GetType();
    if (type == CFATDBR::kTypeUnknown) type = CFATDBR::kTypeFAT32;  // what the volume list said before the damage
    return Tree(QuickBuildFATTree(0, FATEvidenceForVolumeType(type), &device, nullptr, false));
}

// The manifest is turned into the full listing a tree should give. Each slash in a path adds the
// folder up to it with size 0: "A/B/c.txt" yields "A/", "A/B/" and the file. Files marked reused
// are included, because their entries must still be listed even though their content is lost.
std::map<std::string, int64_t> ExpectedListing(const std::map<std::string, ManifestRow>& manifest) {
    std::map<std::string, int64_t> out;
    for (const auto& [path, row] : manifest) {
        out[path] = row.size;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            out[path.substr(0, slash + 1)] = 0;
    }
    return out;
}

// The parameter is the image kind, which names the fixture folder, the image and its manifest
// alike.
class MtoolsDeletedTree : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(MtoolsDeletedTree, ListsExactlyTheDeletedFilesAndRestoresThem) {
    const std::string kind = GetParam();
    const std::string dir = FatFixtureDir(kind);
    ASSERT_FALSE(dir.empty());
    CImageFileDevice device((dir + "/" + kind + ".img").c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetProperties()->GetName(), kind == "fat12" ? "1 FAT12" : kind == "fat16" ? "1 FAT16" : "1 FAT32");
    const auto manifest = Manifest(dir + "/" + kind + ".manifest");
    const auto listed = Paths(root.get());
    std::map<std::string, int64_t> got;
    // Folder sizes are forced to 0 on this side too, so the comparison covers folder paths and
    // file sizes but not the size a folder node reports.
    for (const auto& [path, l] : listed) got[path] = path.back() == '/' ? 0 : l.size;
    EXPECT_EQ(got, ExpectedListing(manifest));
    for (const auto& [path, row] : manifest) {
        auto it = listed.find(path);
        // A missing path has already failed the map comparison above, so it is passed over here to
        // avoid dereferencing end(). Reused files are skipped because their clusters now hold
        // other data.
        if (it == listed.end() || row.reused) continue;
        EXPECT_TRUE(it->second.deleted) << path;
        EXPECT_EQ(velta::test::Sha256Bytes(Extract(device, it->second.node)), row.sha256) << path;
    }
    const char* label = static_cast<CFileSystemNode*>(root.get())->GetLabel();
    EXPECT_STREQ(label, kind == "fat12" ? "FLOPPYVOL" : kind == "fat16" ? "DATAVOL" : "CHAINLABEL");
}

// The suite may be instantiated before all its TEST_P bodies are seen: googletest pairs them at
// run time, so the two probe tests further down also run for all three kinds.
INSTANTIATE_TEST_SUITE_P(MtoolsImages, MtoolsDeletedTree, ::testing::Values("fat12", "fat16", "fat32"),
                         velta::test::ParamName());

TEST(DamagedFatVolumes, ZeroedBootSectorUsesTheFat32BackupOnly) {
    for (const char* kind : {"fat32", "fat16"}) {
        // The damage goes into a copy, since the fixture image is shared with other tests.
        const std::string img = CopyFatFixture(kind, std::string("zero") + kind);
        ASSERT_FALSE(img.empty());
        // conv=notrunc keeps the rest of the image; without it dd would cut the file down to the
        // one sector written.
        ASSERT_EQ(RunShell("dd if=/dev/zero of=" + img + " bs=512 count=1 conv=notrunc status=none"), 0);
        CImageFileDevice device(img.c_str());
        ASSERT_TRUE(device.Open());
        uint8_t boot[512] = {};
        // The type is passed directly instead of through Build, whose fallback for an unknown type
        // is FAT32 and would give the FAT16 image the wrong evidence.
        Tree root(QuickBuildFATTree(0, FATEvidenceForVolumeType(std::string(kind) == "fat32" ? 2 : 1), &device, nullptr,
                                    false));
        if (std::string(kind) == "fat32") {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(Paths(root.get()).count("Docs/Résumé été.txt"), 1u);
        } else {
            // FAT16 keeps no backup boot sector, so no tree can be expected here.
            EXPECT_EQ(root, nullptr);
        }
        (void)boot;
    }
}

namespace {

// The first cluster of a folder in the root of an mtools image.
uint32_t RootFolderCluster(const std::string& img, const std::string& name83) {
    const std::string bytes = ReadFileBytes(img);
    CFATDBR dbr(reinterpret_cast<const uint8_t*>(bytes.data()));
    // The fixed root directory of FAT12 and FAT16 follows the tables, which this sum takes to be
    // two copies with 512-byte sectors. It does not fit FAT32, whose root is a cluster chain.
    const uint64_t root = 512ull * (dbr.GetFirstFATSector() + 2ull * dbr.GetFATSize());
    // The scan covers 32 sectors of 16 entries, 512 entries in all.
    for (uint64_t at = root; at < root + 32ull * 512; at += 32) {
        // Deleting an entry overwrites the first name byte with 0xE5, so a deleted folder is
        // matched on the other ten characters: "DOCS" is found by "OCS" and its padding.
        if (bytes.compare(at, 11, name83) == 0 || (bytes[at] == '\xE5' && bytes.compare(at + 1, 10, name83, 1, 10) == 0))
            return static_cast<uint8_t>(bytes[at + 26]) | static_cast<uint8_t>(bytes[at + 27]) << 8;
    }
    // Zero is never a data cluster, as numbering starts at 2; callers assert at least 2 before
    // using the result.
    return 0;
}

void PatchFat16(const std::string& img, uint32_t cluster, uint16_t value) {
    std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t boot[512];
    f.read(reinterpret_cast<char*>(boot), 512);
    CFATDBR dbr(boot);
    // Both copies get the same value, so the damage cannot be noticed or undone by comparing or
    // switching tables.
    for (uint32_t copy = 0; copy < 2; ++copy) {
        // A FAT16 link takes two bytes, so cluster 5 lies 10 bytes into each copy.
        f.seekp(static_cast<std::streamoff>(512ull * (dbr.GetFirstFATSector() + copy * dbr.GetFATSize()) + 2ull * cluster));
        const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        f.write(b, 2);
    }
}

}  // namespace

TEST(DamagedFatVolumes, LoopingDirectoryChainEndsAtTheClusterReadBefore) {
    const std::string img = CopyFatFixture("fat16", "loop");
    ASSERT_FALSE(img.empty());
    const uint32_t docs = RootFolderCluster(img, "DOCS       ");
    ASSERT_GE(docs, 2u);
    // The folder's first cluster now names itself as its successor, the shortest loop possible. A
    // reader that only waits for an end mark would never finish.
    PatchFat16(img, docs, static_cast<uint16_t>(docs));
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Paths(root.get()).count("Docs/Small note.txt"), 1u);
}

TEST(DamagedFatVolumes, DeletedEntryNamingAnAncestorMakesNoCycle) {
    const std::string img = CopyFatFixture("fat16", "cycle");
    ASSERT_FALSE(img.empty());
    const uint32_t photos = RootFolderCluster(img, "PHOTOS     ");
    ASSERT_GE(photos, 2u);
    std::string bytes = ReadFileBytes(img);
    CFATDBR dbr(reinterpret_cast<const uint8_t*>(bytes.data()));
    const uint64_t data = dbr.GetDataStartSector(), spc = dbr.GetSectorsPerCluster();
    // "Year 2021" is the folder inside Photos: its entry lies in Photos' cluster.
    const uint64_t photosAt = 512 * (data + (photos - 2) * spc);
    uint32_t year = 0;
    for (uint64_t at = photosAt; at < photosAt + 512 * spc; at += 32) {
        // Attribute 0x10 marks a folder and rules out long-name entries, which carry 0x0F. The
        // short name starts with "YEAR2", its first letter replaced by the delete mark.
        if (bytes[at + 11] == 0x10 && bytes[at] == '\xE5' && bytes.compare(at + 1, 4, "EAR2") == 0)
            year = static_cast<uint8_t>(bytes[at + 26]) | static_cast<uint8_t>(bytes[at + 27]) << 8;
    }
    ASSERT_GE(year, 2u);
    // A deleted folder entry in Year 2021 naming Photos' cluster, newer than Photos' own entry.
    const uint64_t yearAt = 512 * (data + (year - 2) * spc);
    // The first 64 bytes hold the "." and ".." entries. The search then goes to the first entry
    // starting with a zero byte, the end of the directory, so that existing entries are not
    // overwritten.
    uint64_t slot = yearAt + 64;
    while (bytes[slot] != 0) slot += 32;
    std::string entry(32, '\0');
    entry.replace(0, 11, "\xE5" "YCLE      ");
    entry[11] = 0x10;
    entry[22] = 0, entry[23] = 0x28;                      // 05:00
    // The date packs years since 1980, month and day: 0x5A21 is 45, 1 and 1. The time 0x2800 above
    // is 5 shifted left by 11 bits.
    entry[24] = static_cast<char>(0x21), entry[25] = 0x5A;  // 2025-01-01
    // This closes the circle: Photos holds Year 2021, which now holds an entry starting at Photos'
    // cluster. Moving Photos under that entry would hang it below its own descendant and cut the
    // whole branch off from the root.
    entry[26] = static_cast<char>(photos & 0xFF), entry[27] = static_cast<char>(photos >> 8);
    bytes.replace(slot, 32, entry);
    WriteFileBytes(img, bytes);
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    const auto listed = Paths(root.get());
    std::string all;
    // The full listing goes into the failure message, since a misplaced folder is hard to diagnose
    // from a count alone.
    for (const auto& [path, l] : listed) all += path + "\n";
    EXPECT_EQ(listed.count("Photos/Beach day.jpg"), 1u) << all;
    EXPECT_EQ(listed.count("Photos/Year 2021/raw data.dat"), 1u) << all;
}

TEST(DamagedFatVolumes, LoopingRootChainAndBadGeometryEndCleanly) {
    const std::string img = CopyFatFixture("fat32", "rootloop");
    ASSERT_FALSE(img.empty());
    {
        // The inner block closes the stream, and so flushes the edits, before the device opens the
        // image.
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        uint8_t boot[512];
        f.read(reinterpret_cast<char*>(boot), 512);
        CFATDBR dbr(boot);
        const uint32_t rootCluster = dbr.GetRootCluster();
        // The root's second cluster links back to the first.
        f.seekg(static_cast<std::streamoff>(512ull * dbr.GetFirstFATSector() + 4ull * rootCluster));
        uint8_t next[4];
        f.read(reinterpret_cast<char*>(next), 4);
        const uint32_t second = next[0] | next[1] << 8 | next[2] << 16 | static_cast<uint32_t>(next[3]) << 24;
        ASSERT_GE(second, 2u);
        f.seekp(static_cast<std::streamoff>(512ull * dbr.GetFirstFATSector() + 4ull * second));
        // Only the low byte of the root cluster is stored, so this holds for a root cluster below
        // 256. The first copy of the table alone is changed.
        const char back[4] = {static_cast<char>(rootCluster), 0, 0, 0};
        f.write(back, 4);
    }
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Paths(root.get()).count("Docs/Small note.txt"), 1u);

    // Sectors per cluster that is a power of two but leaves no cluster inside the table.
    // 16 total sectors in the boot sector and its backup.
    WriteBytesAt(img, 32, std::string("\x10\0\0\0", 4));
    // The FAT32 backup boot sector is at sector 6, and the 32-bit sector count lies 32 bytes into
    // it. Both places must be changed, or the intact one could still describe the volume. The
    // explicit length keeps the zero bytes in the string.
    WriteBytesAt(img, 6 * 512 + 32, std::string("\x10\0\0\0", 4));
    CImageFileDevice damaged(img.c_str());
    ASSERT_TRUE(damaged.Open());
    EXPECT_EQ(Build(damaged), nullptr);
}

namespace {

std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    // The i / 251 term shifts the pattern as it goes on, so clusters do not repeat: with seed 'a',
    // byte 0 is 97 while byte 256 is 98. Clusters restored in the wrong order therefore show up as
    // a mismatch.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

}  // namespace

TEST(ExFatDeletedTree, SetsWithAndWithoutChainsAreListedAndRestored) {
    const std::string img = ScratchDir("extree") + "/v.img";
    // 512-byte clusters give a FAT of more than 256 sectors, so the chains are followed.
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat", "fsck.exfat"}));
    // 20 MiB in 512-byte clusters is at most 40960 clusters; at 4 bytes each their table takes up
    // to 320 sectors.
    ASSERT_TRUE(MakeExFatImage(img, 20 << 20, "512", "EXVOL"));
    const std::string chained = Bytes(10000, 'a'), contiguous = Bytes(7000, 'b'), inFolder = Bytes(300, 'c');
    // The header is 11 bytes with zeros inside, hence the explicit length; with 4993 more the file
    // has the 5004 bytes expected in the listing.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + Bytes(4993, 'j');
    uint32_t loopA = 0;
    {
        ExFatImageWriter w(img);
        ASSERT_TRUE(w.ok());
        w.PinVolumeSerial(0x0E0F0A0B);
        auto docs = w.AddDirectory(w.RootCluster(), "Docs", true);
        // This file is never deleted, so it must be missing from the listing, while its live
        // folder appears because of the deleted files in it.
        w.AddFile(docs.firstCluster, "kept.txt", Bytes(100, 'k'), true);
        auto c1 = w.AddFile(docs.firstCluster, "Chained été.bin", chained, true, true);
        auto c2 = w.AddFile(docs.firstCluster, "contiguous.bin", contiguous, false);
        auto pic = w.AddFile(w.RootCluster(), "photo.jpg", jpeg, true);
        auto old = w.AddDirectory(w.RootCluster(), "Old", false);
        auto c3 = w.AddFile(old.firstCluster, "inside.txt", inFolder, false);
        auto big = w.AddFile(w.RootCluster(), "looping.bin", Bytes(8192, 'l'), true, true);
        w.Flush();
        std::string out;
        // Checking the image before and after the deletions shows that the writer made a valid
        // volume, so a later failure points at the tree and not at the test data.
        ASSERT_EQ(RunShell("fsck.exfat -n " + img + " 2>&1", &out), 0) << out;
        for (const auto* e : {&c1, &c2, &pic, &c3, &old, &big}) w.Delete(*e);
        w.Flush();
        ASSERT_EQ(RunShell("fsck.exfat -n " + img + " 2>&1", &out), 0) << out;
        // A two-cluster loop in a file that claims 100 GB.
        loopA = big.firstCluster;
        const uint32_t loopB = w.GetFatEntry(loopA);
        // The first cluster already links to loopB, so this one link closes the loop. It has to
        // come after the last fsck run, which expects a consistent volume.
        w.SetFatEntry(loopB, loopA);
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        // The set begins with a 32-byte file entry; the length written here lies 8 bytes into the
        // stream entry that follows it.
        f.seekp(static_cast<std::streamoff>(big.setOffset + 32 + 8));
        const uint64_t claimed = 100ull << 30;
        f.write(Le64(claimed).data(), 8);
    }
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetProperties()->GetName(), "1 EXFAT");
    EXPECT_STREQ(static_cast<CFileSystemNode*>(root.get())->GetLabel(), "EXVOL");
    const auto listed = Paths(root.get());
    std::map<std::string, int64_t> got;
    for (const auto& [path, l] : listed) got[path] = path.back() == '/' ? 0 : l.size;
    // looping.bin is absent on purpose: the build has to finish despite the loop and leave that
    // file out.
    EXPECT_EQ(got, (std::map<std::string, int64_t>{{"Docs/", 0}, {"Docs/Chained été.bin", 10000},
                                                   {"Docs/contiguous.bin", 7000}, {"photo.jpg", 5004},
                                                   {"Old/", 0}, {"Old/inside.txt", 300}}));
    // A plain == keeps a mismatch from printing thousands of binary bytes.
    EXPECT_TRUE(Extract(device, listed.at("Docs/Chained été.bin").node) == chained);
    EXPECT_TRUE(Extract(device, listed.at("Docs/contiguous.bin").node) == contiguous);
    EXPECT_TRUE(Extract(device, listed.at("Old/inside.txt").node) == inFolder);
    EXPECT_TRUE(Extract(device, listed.at("photo.jpg").node) == jpeg);
    EXPECT_TRUE(listed.at("Old/inside.txt").deleted);

    // The main boot region damaged: the backup region at sector 12 serves.
    ASSERT_EQ(RunShell("dd if=/dev/zero of=" + img + " bs=512 count=12 conv=notrunc status=none"), 0);
    CImageFileDevice fromBackup(img.c_str());
    ASSERT_TRUE(fromBackup.Open());
    // With sector 0 zeroed, Build would fall back to FAT32, so the exFAT type is given explicitly.
    Tree again(QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR::kTypeExFAT), &fromBackup, nullptr, false));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Paths(again.get()).size(), listed.size());
}

TEST(ExFatDeletedTree, HeapOffsetPastTheEndRejectsTheVolume) {
    const std::string img = ScratchDir("exheap") + "/v.img";
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat"}));
    ASSERT_TRUE(MakeExFatImage(img, 8 << 20, "4K", "EXVOL"));
    std::string bytes = ReadFileBytes(img);
    // Byte 88 of the boot sector holds the cluster heap offset. The bytes are little-endian
    // 0x40000000, over a billion sectors, while the 8 MiB image has 16384. The backup region at
    // sector 12 gets the same value, so it cannot rescue the volume.
    for (size_t region : {0u, 12u * 512}) bytes.replace(region + 88, 4, std::string("\0\0\0\x40", 4));
    WriteFileBytes(img, bytes);
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(Build(device), nullptr);
}

namespace {

// Cancelling is driven by progress, not time: once SetPos has been called more often than the
// limit, it and IsCancelled both answer -1 from then on. This makes the moment of cancelling
// repeatable.
class RecordingCallback : public IDIRBuildCallback {
public:
    explicit RecordingCallback(int cancelAfterPositions) : m_cancelAfter(cancelAfterPositions) {}
    int BeginStep(const char* text, int) override {
        steps.push_back(text);
        return 0;
    }
    int Advance(int) override { return 0; }
    // The count rises before the comparison, so with a limit of 1 the first call returns 0 and the
    // second cancels.
    int SetPos(int) override { return ++positions > m_cancelAfter ? -1 : 0; }
    int EndStep() override { return 0; }
    int IsCancelled() override { return positions > m_cancelAfter ? -1 : 0; }
    std::vector<std::string> steps;
    int positions = 0;

private:
    int m_cancelAfter;
};

}  // namespace

TEST(QuickTreeWorker, ReportsStagesAndCancelFreesThePartialTree) {
    const std::string dir = FatFixtureDir("fat16");
    ASSERT_FALSE(dir.empty());
    CImageFileDevice device((dir + "/fat16.img").c_str());
    ASSERT_TRUE(device.Open());
    // The limit is meant to lie far above the positions this small image reports, so this run is
    // never cancelled.
    RecordingCallback goOn(1000);
    FATTreeBuildRequest request;
    request.callback = &goOn;
    request.device = &device;
    request.evidenceFlags = FATEvidenceForVolumeType(CFATDBR::kTypeFAT16);
    int jobs = 0;
    // The build does not choose its own thread: it hands its work to the launcher given here,
    // which counts the jobs and runs them on a worker. The request holds plain pointers, so
    // callback and device must outlive the call.
    FileTreeHandle<CFileNode> root = StartQuickFATBuild(&request, [&](const std::function<void()>& job) {
        ++jobs;
        velta::RunOnWorker(job);
    });
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(request.done);
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(goOn.steps, (std::vector<std::string>{"Reading partition parameters...", "Building Directories..."}));

    RecordingCallback cancel(1);  // the user cancels once the directories are being read
    Tree none(QuickBuildFATTree(0, request.evidenceFlags, &device, &cancel, false));
    EXPECT_EQ(none, nullptr);
    // Reaching a second position proves that the cancel answer was really given; otherwise the
    // null tree could have come from some other failure.
    EXPECT_GE(cancel.positions, 2);
}

TEST(ExFatDeletedTree, ClustersOfMoreThan128SectorsAreReadInPieces) {
    const std::string img = ScratchDir("exlarge") + "/v.img";
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat", "fsck.exfat"}));
    // A 128 KiB cluster is 256 sectors. The 300000 bytes below need three of them, so the file
    // also crosses cluster borders.
    ASSERT_TRUE(MakeExFatImage(img, 64 << 20, "128K", "BIG"));
    const std::string data = Bytes(300000, 'z');
    {
        ExFatImageWriter w(img);
        ASSERT_TRUE(w.ok());
        auto folder = w.AddDirectory(w.RootCluster(), "Large folder", false);
        auto file = w.AddFile(folder.firstCluster, "big file.bin", data, false);
        w.Delete(file);
        w.Flush();
        std::string out;
        ASSERT_EQ(RunShell("fsck.exfat -n " + img + " 2>&1", &out), 0) << out;
    }
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root = Build(device);
    ASSERT_NE(root, nullptr);
    const auto listed = Paths(root.get());
    ASSERT_EQ(listed.count("Large folder/big file.bin"), 1u);
    EXPECT_TRUE(Extract(device, listed.at("Large folder/big file.bin").node) == data);
}

TEST_P(MtoolsDeletedTree, ProbeTreeDeletedPrintsTheSameListing) {
    const std::string kind = GetParam();
    const std::string dir = FatFixtureDir(kind);
    ASSERT_FALSE(dir.empty());
    std::string out;
    ASSERT_EQ(RunShell(ProbePath() + " tree --deleted " + dir + "/" + kind + ".img", &out), 0);
    std::map<std::string, int64_t> got;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string state, size, path;
        std::getline(fields, state, '\t');
        std::getline(fields, size, '\t');
        // The path is read last and up to the end of the line, so spaces in names survive.
        std::getline(fields, path);
        // The size field of a folder is not parsed, so it need not be a number.
        got[path] = path.back() == '/' ? 0 : std::stoll(size);
    }
    EXPECT_EQ(got, ExpectedListing(Manifest(dir + "/" + kind + ".manifest")));
    // A volume whose boot sector and backups are gone is refused with a message, not a crash.
    const std::string zeroed = ScratchDir("probezero") + "/z.img";
    ASSERT_EQ(RunShell("head -c 1048576 /dev/zero > " + zeroed), 0);
    // The exact status 1 matters: a crash would end with a different non-zero status.
    EXPECT_EQ(RunShell(ProbePath() + " tree " + zeroed + " >/dev/null 2>&1"), 1);
}

TEST_P(MtoolsDeletedTree, ProbeRecoverRestoresEveryDeletedFileByteForByte) {
    const std::string kind = GetParam();
    const std::string dir = FatFixtureDir(kind);
    ASSERT_FALSE(dir.empty());
    const std::string out = ScratchDir("recover");
    std::string printed;
    ASSERT_EQ(RunShell(ProbePath() + " recover --deleted " + dir + "/" + kind + ".img " + out + " 2>/dev/null", &printed), 0)
        << printed;
    std::map<std::string, std::string> got;  // by path under the run's dated folder
    // The dated folder changes from run to run, so everything up to the first slash is cut off. A
    // path without a slash stays whole, because npos + 1 wraps to 0.
    for (const auto& [path, sha] : velta::test::Sha256Tree(out)) got[path.substr(path.find('/') + 1)] = sha;
    size_t checked = 0;
    for (const auto& [path, row] : Manifest(dir + "/" + kind + ".manifest")) {
        if (row.reused) continue;  // clusters taken by a later file cannot come back
        // A file that was not restored yields an empty string from the map, which fails the
        // comparison and names the path.
        EXPECT_EQ(got[path], row.sha256) << path;
        ++checked;
    }
    // Without this check an empty manifest, or one with only reused files, would let the test pass
    // without comparing anything.
    EXPECT_GT(checked, 0u);
}
