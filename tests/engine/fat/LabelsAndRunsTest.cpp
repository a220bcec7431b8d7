// Volume labels against mlabel and exfatlabel, and the run-list rules on crafted tables.
#include <gtest/gtest.h>

#include <memory>

#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "engine/fat/FATBuildContext.h"
#include "engine/fat/FATRunLists.h"
#include "engine/fat/FATTable.h"
#include "engine/fat/FatLayout.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// Reads the label as a scan would, from sector 0 of an image without partitions. Each step that
// fails returns its own bracketed text, so a failed comparison shows where it stopped.
std::string LabelOf(const std::string& img) {
    CImageFileDevice device(img.c_str());
    if (!device.Open()) return "(no device)";
    uint8_t boot[512];
    if (!device.ReadSectors(boot, 0, 1)) return "(no boot sector)";
    CFATDBR dbr(boot);
    std::string label;
    if (!CVolumeLabelReader(&device).FindVolumeLabel(0, dbr, label)) return "(none)";
    return label;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

TEST(VolumeLabels, EqualWhatMlabelShows) {
    for (const char* kind : {"fat12", "fat16", "fat32"}) {
        const std::string dir = FatFixtureDir(kind);
        ASSERT_FALSE(dir.empty());
        const std::string img = dir + "/" + kind + ".img";
        std::string shown;
        ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + img + " ::", &shown), 0);
        const std::string prefix = " Volume label is ";
        // Searching backwards from position 0 matches only at the start, so this is a prefix test;
        // it also keeps the substr below in range.
        ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
        EXPECT_EQ(LabelOf(img), Trimmed(shown.substr(prefix.size()))) << kind;
    }
}

TEST(VolumeLabels, ExFatLabelAndChangedLabel) {
    const std::string img = ScratchDir("exlabel") + "/v.img";
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat", "exfatlabel"}));
    ASSERT_TRUE(MakeExFatImage(img, 8 << 20, "4K", "CARD"));
    EXPECT_EQ(LabelOf(img), "CARD");
    // The new label has a character outside ASCII, so the comparison also covers the conversion
    // from the UTF-16 stored on disk to UTF-8.
    ASSERT_EQ(RunShell("exfatlabel " + img + " 'Été 2021' >/dev/null 2>&1"), 0);
    EXPECT_EQ(LabelOf(img), "Été 2021");
}

TEST(VolumeLabels, LoopingRootChainEndsWithoutLabel) {
    for (const char* kind : {"fat32", "exfat"}) {
        std::string img;
        if (std::string(kind) == "fat32") {
            // This case patches the image, so it works on a copy; the cached fixture is shared
            // with other tests.
            img = CopyFatFixture("fat32", "labelloop");
        } else {
            img = ScratchDir("exloop") + "/v.img";
            ASSERT_TRUE(ToolsInstalled({"mkfs.exfat"}));
            ASSERT_TRUE(MakeExFatImage(img, 8 << 20, "4K", "X"));
        }
        ASSERT_FALSE(img.empty());
        const std::string boot = ReadBytesAt(img, 0, 512);
        CFATDBR dbr(reinterpret_cast<const uint8_t*>(boot.data()));
        const uint32_t root = dbr.GetRootCluster();
        // The root links to itself, and its first cluster holds no label entry.
        WriteBytesAt(img, 512ull * dbr.GetFirstFATSector() + 4ull * root, std::string(reinterpret_cast<const char*>(&root), 4));
        // Cluster numbers start at 2, so cluster 2 lies right at the data start and the root is
        // (root - 2) clusters further on.
        const uint64_t rootAt = 512 * (dbr.GetDataStartSector() + (root - 2ull) * dbr.GetSectorsPerCluster());
        std::string cluster = ReadBytesAt(img, rootAt, 512ull * dbr.GetSectorsPerCluster());
        for (size_t at = 0; at + 32 <= cluster.size(); at += 32) {
            // Byte 11 is the attribute of a FAT entry, with 0x08 for a label, and type 0x83 is the
            // exFAT label entry. Both bytes are overwritten so that neither test matches any more.
            if (cluster[at + 11] == 0x08 || static_cast<uint8_t>(cluster[at]) == 0x83) cluster[at] = '\xE5', cluster[at + 11] = 0x20;
        }
        WriteBytesAt(img, rootAt, cluster);
        // Getting an answer at all shows that the walk over the looping chain ends.
        EXPECT_EQ(LabelOf(img), "(none)") << kind;
    }
}

namespace {

// An in-memory FAT32-style table answering from a map.
class MapTable : public IFATTable {
public:
    std::map<uint32_t, uint32_t> next;
    // A cluster missing from the map answers 0, the value of a free entry, so an empty map behaves
    // like a cleared table.
    uint32_t NextCluster(uint32_t c) override {
        auto it = next.find(c);
        return it == next.end() ? 0 : it->second;
    }
};

// A FAT32 (or exFAT) volume of 4 KiB clusters: 100000 clusters, data at sector 1600.
void Context(FATBuildContext& c, IFATTable* table, uint32_t type = 2, IStorageDevice* device = nullptr) {
    // Both types put the data at 1600: FAT32 has two FATs, 32 + 2 × 784, and exFAT has one, 32 +
    // 1568.
    const uint32_t fatSectors = type == kFsExFat ? 1568 : 784;
    const velta::Result<FatLayout> layout = CraftedLayout({type, 32, fatSectors, 8, 1600 + 100000ull * 8});
    ASSERT_TRUE(layout.ok());
    ASSERT_EQ(layout->ClusterCount(), 100000u);
    ASSERT_TRUE(InitFATBuildContext(device, layout.value(), &c, nullptr, true, table));
}

// Takes ownership of the list. A null list and one without runs both come back empty, so the tests
// below do not tell them apart.
std::vector<DataRun> RunsOf(CFATDataRunList* list) {
    std::unique_ptr<CFATDataRunList> own(list);
    if (!own) return {};
    return {own->Runs().begin(), own->Runs().end()};
}

}  // namespace

TEST(FatRunLists, LiveDeletedAndEarlyEndChains) {
    MapTable t;
    t.next = {{100, 101}, {101, 200}, {200, 0x0FFFFFFF}};
    FATBuildContext c;
    Context(c, &t);
    // Runs count units from 0 while clusters count from 2, so clusters 100 and 101 become {98, 2}
    // and 200 becomes {198, 1}. The 10000 bytes need three clusters of 4096.
    EXPECT_EQ(RunsOf(BuildFATDataRunList(&c, 100, 10000, false)), (std::vector<DataRun>{{98, 2}, {198, 1}}));
    for (uint64_t u : {98u, 99u, 198u}) EXPECT_TRUE(c.IsClusterUnitMarked(u)) << u;
    // Marks go by unit as well: unit 100 would be cluster 102, which is not in the chain.
    EXPECT_FALSE(c.IsClusterUnitMarked(100));

    FATBuildContext d;
    MapTable cleared;
    Context(d, &cleared);
    // With the table cleared, a deleted file is taken as contiguous from its first cluster, three
    // clusters for its size. Its units stay unmarked, unlike those of the live file above.
    EXPECT_EQ(RunsOf(BuildFATDataRunList(&d, 100, 10000, true)), (std::vector<DataRun>{{98, 3}}));
    EXPECT_FALSE(d.IsClusterUnitMarked(98));

    MapTable early;
    early.next = {{100, 0x0FFFFFFF}};
    FATBuildContext e;
    Context(e, &early);
    // The chain ends after one cluster but the size needs three, so the two that follow are taken
    // as contiguous.
    EXPECT_EQ(RunsOf(BuildFATDataRunList(&e, 100, 10000, false)), (std::vector<DataRun>{{98, 3}}));
    // An empty file (cluster 0) and a chain into the bad-cluster marker get no list.
    EXPECT_TRUE(RunsOf(BuildFATDataRunList(&e, 0, 0, false)).empty());
    MapTable bad;
    bad.next = {{100, 0x0FFFFFF7}};
    FATBuildContext b;
    Context(b, &bad);
    EXPECT_TRUE(RunsOf(BuildFATDataRunList(&b, 100, 10000, false)).empty());
}

TEST(FatRunLists, LoopingChainsEndWithinTheClusterCount) {
    MapTable loop;
    loop.next = {{100, 300}, {300, 100}};
    FATBuildContext c;
    Context(c, &loop, 8);
    // A two-cluster loop in a file that claims 100 GB: no list, and no run a lap.
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(100, &c, 100ll << 30, 1, false)).empty());
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(100, &c, 100ll << 30, 1, true)).empty());
    EXPECT_TRUE(RunsOf(BuildFATDataRunList(&c, 100, 0xFFFFFFFF, false)).empty());
    MapTable self;
    self.next = {{100, 100}};
    FATBuildContext s;
    Context(s, &self, 8);
    // 10000 bytes need only three clusters, well within the volume, so the size alone does not
    // rule this file out; the chain repeating its own cluster still yields no runs.
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(100, &s, 10000, 1, true)).empty());
}

TEST(ExFatRunLists, FlagsDecideChainOrContiguousRun) {
    MapTable t;
    t.next = {{10, 12}, {12, 0xFFFFFFFF}};
    FATBuildContext c;
    Context(c, &t, 8);
    // 8000 bytes take two clusters. Flags 1 follow the table from 10 to 12, giving units 8 and 10;
    // flags 3 mean no chain, so the next case gets units 8 and 9 whatever the table holds.
    EXPECT_EQ(RunsOf(BuildExFATDataRunList(10, &c, 8000, 1, false)), (std::vector<DataRun>{{8, 1}, {10, 1}}));
    EXPECT_EQ(RunsOf(BuildExFATDataRunList(10, &c, 8000, 3, false)), (std::vector<DataRun>{{8, 2}}));
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(2, &c, 8000, 3, false)).empty());      // starts at cluster 2
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(10, &c, 8000, 2, false)).empty());     // unknown flags
    // 1 MiB is 256 clusters, so the run would reach cluster 100254, while the last one is 100001.
    EXPECT_TRUE(RunsOf(BuildExFATDataRunList(99999, &c, 1 << 20, 3, false)).empty());  // leaves the volume
    EXPECT_EQ(RunsOf(BuildExFATDataRunList(10, &c, 8000, 1, true)), (std::vector<DataRun>{{8, 1}, {10, 1}}));
}

TEST(DeletedFat32Entries, HighWordOfAJpegIsFoundAgain) {
    // A 40 MiB FAT32 volume with one sector a cluster, filled past cluster 65536, then a JPEG deleted there.
    const std::string dir = ScratchDir("high");
    const std::string img = dir + "/v.img";
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy", "mdel", "convert"}));
    // The filler takes 66407 clusters of 512 bytes, which pushes the files copied after it beyond
    // cluster 65536, where the start no longer fits in 16 bits.
    ASSERT_EQ(RunShell("cd " + dir + " && truncate -s 40M v.img && mkfs.fat -F32 -s 1 --invariant -i 0000BEEF v.img "
                       ">/dev/null && head -c 34000000 /dev/zero > filler && convert -size 40x30 gradient:blue-red "
                       "p.jpg && export MTOOLS_SKIP_CHECK=1 && mcopy -i v.img filler ::/filler && mcopy -i v.img "
                       "p.jpg ::/photo.jpg && mcopy -i v.img p.jpg ::/notes.txt && mdel -i v.img ::/photo.jpg "
                       "::/notes.txt"), 0);
    const std::string boot = ReadBytesAt(img, 0, 512);
    CFATDBR dbr(reinterpret_cast<const uint8_t*>(boot.data()));
    const uint64_t root = 512 * (dbr.GetDataStartSector() + (dbr.GetRootCluster() - 2ull) * dbr.GetSectorsPerCluster());
    std::string bytes = ReadBytesAt(img, root, 512);
    uint32_t full = 0;
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        // Deletion replaces the first character of the short name, so the comparison starts at the
        // second one.
        if (bytes.compare(at + 1, 10, "HOTO   JPG") == 0) {
            // The start cluster is split in the entry: low word at offset 26, high word at 20. The
            // full number is kept for the check, then the high word is zeroed on disk so that only
            // the low one remains.
            full = static_cast<uint8_t>(bytes[at + 26]) | static_cast<uint8_t>(bytes[at + 27]) << 8 |
                   static_cast<uint8_t>(bytes[at + 20]) << 16 | static_cast<uint8_t>(bytes[at + 21]) << 24;
            bytes[at + 20] = 0, bytes[at + 21] = 0;
        }
    }
    // Without a nonzero high word there would be nothing to find again and the test would prove
    // nothing.
    ASSERT_GT(full, 65536u);
    WriteBytesAt(img, root, bytes);
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    // Every cluster reads as free in this empty table, so no chain can help the search.
    MapTable none;
    FATBuildContext c;
    const velta::Result<FatLayout> layout = ReadFatLayout(dbr, 0);
    ASSERT_TRUE(layout.ok());
    InitFATBuildContext(&device, layout.value(), &c, nullptr, true, &none);
    std::unique_ptr<CFATFileProperties> props(CreateFATFileProperties());
    props->SetFileSize(500);
    const uint32_t low = full & 0xFFFF;
    // The volume has 81920 sectors, so with one sector a cluster the high word can only be 0 or 1.
    // The match must come from the data, as the entry no longer holds it.
    EXPECT_TRUE(FindFileStartCluster(&c, "photo.jpg", 9, low, 0, props.get()));
    EXPECT_EQ(props->GetFirstCluster(), full);
    // A text file passes without any read.
    device.Close();
    // The first cluster is reset so that the 0 expected below shows that the call left it alone,
    // and not that the JPEG's result was cleared.
    props->SetFirstCluster(0);
    EXPECT_TRUE(FindFileStartCluster(&c, "notes.txt", 9, low, 0, props.get()));
    EXPECT_EQ(props->GetFirstCluster(), 0u);
}

TEST(VolumeLabels, NtfsLabelFromTheVolumeRecord) {
    ASSERT_TRUE(ToolsInstalled({"mkntfs"}));
    const std::string img = ScratchDir("ntfslabel") + "/n.img";
    // mkntfs refuses a plain file unless forced with -F; -Q skips zeroing the volume. The accented
    // label again checks the conversion from UTF-16.
    ASSERT_EQ(RunShell("truncate -s 16M " + img + " && mkntfs -F -Q -q -L 'NTFS Été' -c 4096 " + img + " >/dev/null 2>&1"), 0);
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    uint8_t boot[512];
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    CNTFSDBR dbr;
    ASSERT_TRUE(dbr.Assign(boot));
    std::string label;
    ASSERT_TRUE(CVolumeLabelReader(&device).ReadNTFSVolumeLabel(0, dbr, label));
    EXPECT_EQ(label, "NTFS Été");
}
