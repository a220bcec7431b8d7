// Properties rows: the row sets of NTFS, FAT, RAW and Ext2 nodes, run-list texts, a real fragmented FAT file's
// layout against mshowfat, the candidate partition rows and the dialogs' lists.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "FatTestSupport.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CompactRunList.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "storage/device/CImageFileDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"
#include "views/properties/CPropertiesDlg.h"
#include "views/properties/CScanPartitionPropertiesDlg.h"

using namespace velta::test;

namespace {

using Tree = FileTreeHandle<>;

// Checks the name and value rows that describe a file, a file system root or a candidate
// partition. Most tests build a small tree in memory, one reads a FAT image through a device, and
// BuildPropertyRows or BuildScanPartitionRows turns the result into rows. Value looks up one row
// by name and Names lists the names in order, so both the content and the sequence are checked.
// The dialog test at the end shows the same rows in a two-column list.
std::string Value(const PropertyRows& rows, const std::string& name) {
    for (const auto& [n, v] : rows) {
        if (n == name) return v;
    }
    // A marker and not an empty string, so that a missing row can be told from a row with an empty
    // value.
    return "<none>";
}

// Keeps order and duplicates, so comparing the result with a list also catches a row that is extra
// or out of place.
std::vector<std::string> Names(const PropertyRows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.first);
    return out;
}

// A file-system root of the type with geometry, and one child with the given properties.
struct SmallTree {
    // The child's properties come before the root's in the arguments. The child is a plain pointer
    // into the tree that root holds, so use it while the SmallTree lives.
    SmallTree(uint32_t fsType, IFileProperties* childProps, IFileProperties* rootProps) {
        CFileSystemNode* fs = CreateFileSystemNode();
        fs->SetFileSystemType(fsType);
        // The data area starts at sector 1000 with 4 sectors per cluster. On FAT that is where
        // cluster 2 lies, so cluster n starts at 1000 + (n - 2) * 4.
        fs->SetGeometry(1000, 4);
        fs->SetProperties(rootProps);
        root.reset(fs);
        child = CreateFileNode();
        child->SetProperties(childProps);
        fs->AddChild(child);
    }
    Tree root;
    CFileNode* child = nullptr;
};

// Run starts count from the first data cluster, so a start of 0 means cluster 2. Without runs the
// properties get no run list at all, which is how the folder cases are built.
CFATFileProperties* FatFile(uint16_t attributes, uint32_t first, uint32_t parent, std::vector<DataRun> runs, uint8_t state = 0) {
    auto* p = new CFATFileProperties;
    p->SetName("file.bin");
    p->SetAttributes(attributes);
    p->SetFirstCluster(first);
    p->SetParentCluster(parent);
    p->SetStateFlags(state);
    if (runs.empty()) return p;
    auto* list = new CFATDataRunList;
    for (const DataRun& r : runs) list->PushRun(r);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a pointer.
    EXPECT_TRUE(p->TakeRunList(list));
    return p;
}

// A plain directory entry, also used as the root's properties in trees of other file systems.
CFATFileProperties* Folder(const char* name) {
    auto* p = new CFATFileProperties;
    p->SetName(name);
    p->SetAttributes(kAttrDirectory);
    return p;
}

// The order matters: the dialog test reads Lay out as item 7 of this list.
const std::vector<std::string> kFatFileRows = {"Name", "Parent", "Parent Sector", "Deleted", "Lost", "Cross Link", "Temp", "Lay out"};

TEST(PropertyRows, FatFileShowsItsParentAndItsClusters) {
    SmallTree t(kFsFat32, FatFile(0x20, 12, 5, {{0, 3}, {10, 1}}, kStateDeleted | kStateTemp), Folder("root"));
    const PropertyRows rows = BuildPropertyRows(t.child);
    EXPECT_EQ(Names(rows), kFatFileRows);
    EXPECT_EQ(Value(rows, "Name"), "file.bin");
    EXPECT_EQ(Value(rows, "Parent"), "5");
    // Parent cluster 5 lies at 1000 + (5 - 2) * 4 = 1012.
    EXPECT_EQ(Value(rows, "Parent Sector"), "1012");
    EXPECT_EQ(Value(rows, "Deleted"), "Yes");
    EXPECT_EQ(Value(rows, "Lost"), "No");
    EXPECT_EQ(Value(rows, "Temp"), "Yes");
    // The stored starts 0 and 10 are shown as clusters 2 and 12; the counts 3 and 1 stay as they
    // are.
    EXPECT_EQ(Value(rows, "Lay out"), "2: 3 - 12: 1.");
}

TEST(PropertyRows, FatFolderShowsItsSectorEvenBeforeTheDataArea) {
    SmallTree t(kFsFat16, FatFile(kAttrDirectory, 0, 0, {}), Folder("root"));
    const PropertyRows rows = BuildPropertyRows(t.child);
    // A folder gets Sector and Cluster in place of Parent Sector, and no Lay out row.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Name", "Sector", "Cluster", "Parent", "Deleted", "Lost", "Cross Link", "Temp"}));
    // 1000 + (0 - 2) * 4 = 992, so the difference has to be signed; an unsigned 0 - 2 would give a
    // huge sector.
    EXPECT_EQ(Value(rows, "Sector"), "992") << "cluster 0 of a FAT16 root lies 2 clusters before cluster 2";
    EXPECT_EQ(Value(rows, "Cluster"), "0");
}

TEST(PropertyRows, HugeClustersSaturateInsteadOfWrapping) {
    SmallTree t(kFsFat32, FatFile(kAttrDirectory, 0xFFFFFFFF, 0, {}), Folder("root"));
    // The product of cluster and cluster size is close to 2^64 and exceeds INT64_MAX by itself,
    // and the start leaves room for just 5 more. Both the multiplication and the addition have to
    // be limited.
    static_cast<CFileSystemNode*>(t.root.get())->SetGeometry(INT64_MAX - 5, 0xFFFFFFFF);
    EXPECT_EQ(Value(BuildPropertyRows(t.child), "Sector"), std::to_string(INT64_MAX));
}

TEST(PropertyRows, LayOutJoinsRunsAndEndsWithAFullStop) {
    CFATDataRunList none;
    // An empty list still gives the full stop, so the text is not empty.
    EXPECT_EQ(FormatLayOut(none, true), ".");
    CRAWDataRunList raw;
    raw.AppendRun(4096, 16);
    raw.AppendRun(9000, 1);
    // With false the starts are printed as stored, here sectors, without the 2 that FAT clusters
    // get.
    EXPECT_EQ(FormatLayOut(raw, false), "4096: 16 - 9000: 1.");
}

TEST(PropertyRows, NtfsFilesShowResidentValuesOrTheirRuns) {
    auto* resident = new CNTFSFileProperties;
    resident->SetName("small.txt", 9);
    resident->SetFileSize(321);
    // The size shown for a resident file comes from here, while the offset 152 comes from the run
    // list.
    resident->SetRecordSector(8000);
    auto* list = new CResidentNTFSDataRunList;
    list->SetResidentRun(8000, 152);
    ASSERT_TRUE(resident->SetRunList(list));
    SmallTree t(kFsNtfs, resident, Folder("root"));
    PropertyRows rows = BuildPropertyRows(t.child);
    // A resident value has no clusters of its own, so Size and Offset take the place of Lay out.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Name", "Record sector", "Compressed", "Encrypted", "Deleted", "Lost",
                                                     "Cross Link", "Temp", "Resident", "Size", "Offset"}));
    EXPECT_EQ(Value(rows, "Record sector"), "8000");
    EXPECT_EQ(Value(rows, "Resident"), "Yes");
    EXPECT_EQ(Value(rows, "Size"), "321");
    EXPECT_EQ(Value(rows, "Offset"), "152");

    auto* big = new CNTFSFileProperties;
    big->SetName("big.bin", 7);
    big->SetAttributes(kAttrCompressed);
    auto* runs = new CNoneResidentNTFSDataRunList;
    runs->AppendRun({100, 8});
    // The second run is a hole. It has a length but no place on the disk, and its start is shown
    // as -1.
    runs->AppendRun({kSparseRunStart, 4});
    ASSERT_TRUE(big->SetRunList(runs));
    SmallTree n(kFsNtfs, big, Folder("root"));
    rows = BuildPropertyRows(n.child);
    EXPECT_EQ(Value(rows, "Compressed"), "Yes");
    EXPECT_EQ(Value(rows, "Resident"), "No");
    EXPECT_EQ(Value(rows, "Lay out"), "100: 8 - -1: 4.") << "NTFS starts are clusters as stored";
}

TEST(PropertyRows, RootsGetTheirGeometryOnTop) {
    auto* ntfsRoot = new CNTFSFileProperties;
    ntfsRoot->SetName("NTFS", 4);
    ntfsRoot->SetAttributes(kAttrDirectory);
    SmallTree ntfs(kFsNtfs, Folder("x"), ntfsRoot);
    const PropertyRows rows = BuildPropertyRows(ntfs.root.get());
    // Stops the test before rows[0] to rows[2] are read if the vector is shorter.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Sector Per Cluster", "4"}));
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Start Sector", "1000"}));
    EXPECT_EQ(rows[2].first, "Name");
    EXPECT_EQ(Value(rows, "Lay out"), "<none>") << "folders have no run rows";

    SmallTree ext2(kFsExt2, Folder("lost+found"), Folder("EXT2"));
    EXPECT_TRUE(BuildPropertyRows(ext2.child).empty()) << "an Ext2 folder shows no rows";
    // The geometry rows come from the file system node itself, so an Ext2 root has them although
    // its properties add none.
    EXPECT_EQ(Names(BuildPropertyRows(ext2.root.get())), (std::vector<std::string>{"Sector Per Cluster", "Start Sector"}));
    EXPECT_TRUE(BuildPropertyRows(nullptr).empty());
}

TEST(PropertyRows, RawFilesShowTheirSectors) {
    auto* raw = new CRAWFileProperties;
    raw->SetName("00001.jpg");
    CRAWDataRunList runs;
    runs.AppendRun(5000, 30);
    // The compact list is made from the local runs and handed over in the unique_ptr.
    raw->SetRuns(std::unique_ptr<CompactRunList>(MakeCompactRunList(&runs)));
    SmallTree t(kFsRaw, raw, Folder("Raw Files"));
    const PropertyRows rows = BuildPropertyRows(t.child);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Name", "DataAreaSector", "Lay out"}));
    // The start sector from SetGeometry, the same for each file of the tree.
    EXPECT_EQ(Value(rows, "DataAreaSector"), "1000");
    EXPECT_EQ(Value(rows, "Lay out"), "5000: 30.");
}

// mshowfat's "<a-b> <c>" as the dialog writes it: "a: count - c: 1.".
std::string LayOutOfMshowfat(const std::string& shown) {
    std::string out;
    // Each angle bracket opens one range of clusters: "<5-9> <12>" becomes "5: 5 - 12: 1.". These
    // are real cluster numbers, so no 2 is added.
    for (size_t open = shown.find('<'); open != std::string::npos; open = shown.find('<', open + 1)) {
        const size_t close = shown.find('>', open);
        const std::string range = shown.substr(open + 1, close - open - 1);
        const size_t dash = range.find('-');
        const uint64_t first = std::stoull(range.substr(0, dash));
        // A range without a dash is a single cluster, so its last cluster is its first and the
        // count is 1.
        const uint64_t last = dash == std::string::npos ? first : std::stoull(range.substr(dash + 1));
        if (!out.empty()) out += " - ";
        out += std::to_string(first) + ": " + std::to_string(last - first + 1);
    }
    return out + ".";
}

// Searches depth first and returns the first node with that name, or null. The starting folder is
// not compared. A node without properties cannot match, but its children are still searched.
const CFileNode* FindChild(const CFileNode* folder, const std::string& name) {
    for (const CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->GetProperties() != nullptr && name == c->GetProperties()->GetName()) return c;
        if (const CFileNode* deeper = FindChild(c, name)) return deeper;
    }
    return nullptr;
}

class FragmentedFatLayOut : public ::testing::TestWithParam<const char*> {};

TEST_P(FragmentedFatLayOut, EqualsTheChainMshowfatPrints) {
    const std::string kind = GetParam();
    const std::string dir = FatFixtureDir(kind);
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(ToolsInstalled({"mshowfat"}));
    const std::string img = dir + "/" + kind + ".img";
    // The .frag file begins with the name of the fragmented file. Cutting it to the length of a
    // sample name drops whatever follows, such as a line end.
    const std::string file = ReadFileBytes(dir + "/" + kind + ".frag").substr(0, std::string("fragmented d.bin").size());
    std::string shown;
    // The variable turns off the checks mtools makes on an image's geometry. The name contains a
    // space, hence the quotes.
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mshowfat -i " + img + " '::/" + file + "'", &shown), 0);
    const std::string expected = LayOutOfMshowfat(shown);
    // mtools fills the freed hole on FAT12 and FAT16; on FAT32 it places the file after the others.
    if (kind != "fat32") {
        // The separator appears just between two runs, so finding it proves that the comparison
        // below covers a real jump in the chain.
        ASSERT_NE(expected.find(" - "), std::string::npos) << "the fixture's file is fragmented: " << shown;
    }

    // Declared before the tree, so it is destroyed after it.
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    Tree root(QuickBuildFATTree(0, FATEvidenceForVolumeType(kind == "fat32" ? kFsFat32 : kind == "fat16" ? kFsFat16 : kFsFat12),
                                &device, nullptr, true));
    ASSERT_NE(root, nullptr);
    const CFileNode* node = FindChild(root.get(), file);
    ASSERT_NE(node, nullptr);
    // The chain read by mtools and the one from the tree builder reach the same text by separate
    // ways, so an error in either shows as a difference.
    EXPECT_EQ(Value(BuildPropertyRows(node), "Lay out"), expected) << shown;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FragmentedFatLayOut, ::testing::Values("fat12", "fat16", "fat32"), ParamName());

TEST(ScanPartitionRows, FatCandidateShowsItsEvidence) {
    CFATSearchedPartitionInfo info;
    info.fileSystemType = kFsFat32;
    // Each flag turns one row below to Yes: From FAT32 DBR, Found FAT1 and, for 0x20, From files
    // analysis.
    info.evidenceFlags = kFATEvidenceFAT32Boot | kFATEvidenceFirstCopy | 0x20;
    info.startSector = 2048;
    info.reservedSectors = 32;
    info.sectorsPerFat = 317;
    // The data area begins at 2048 + 32 + 634 = 2714 with cluster 2. Two clusters of one sector
    // less give 2712 for cluster 0.
    info.cluster0Sector = 2048 + 32 + 2 * 317 - 2;
    info.sectorsPerCluster = 1;
    // More than 32 bits hold, so a count narrowed on its way to the row would show as 0. The shift
    // is done in int64_t because an int would overflow.
    info.totalSectors = int64_t{1} << 33;
    const PropertyRows rows = BuildScanPartitionRows(&info, nullptr);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Rank", "File System", "From EXFAT DBR", "From EXFAT BACKUP DBR",
                                                     "From FAT32 DBR", "From FAT32 Backup DBR", "From FAT16 DBR",
                                                     "From FAT12 DBR", "From folders analysis", "From files analysis",
                                                     "Partition Start Sector", "Reversed Sector", "Found FAT1", "Found FAT2",
                                                     "Sectors Per FAT", "Data Area Start Sector", "Sectors Per Cluster",
                                                     "Partition Sectors Count"}));
    EXPECT_EQ(Value(rows, "Rank"), "100%");
    EXPECT_EQ(Value(rows, "File System"), "FAT32");
    EXPECT_EQ(Value(rows, "From FAT32 DBR"), "Yes");
    // Missing evidence is shown as a dash, while Found FAT2 says No.
    EXPECT_EQ(Value(rows, "From FAT16 DBR"), "-");
    EXPECT_EQ(Value(rows, "From files analysis"), "Yes");
    EXPECT_EQ(Value(rows, "Found FAT1"), "Yes");
    EXPECT_EQ(Value(rows, "Found FAT2"), "No");
    EXPECT_EQ(Value(rows, "Reversed Sector"), "32");
    EXPECT_EQ(Value(rows, "Partition Sectors Count"), "8589934592");
}

TEST(ScanPartitionRows, NtfsCandidateShowsItsEvidenceAndSystemFiles) {
    CSearchedNTFSPartitionInfo info;
    info.fileSystemType = kFsNtfs;
    // Bits 0, 5 and 8 are set, matching the rows with those indexes, which say Yes below.
    info.evidenceFlags = 1 | 32 | 256;
    // One above 2^32, so a value cut to 32 bits would show as 1.
    info.totalSectors = (int64_t{1} << 32) + 1;
    info.sectorsPerCluster = 8;
    info.mftStartSector = 6291456;
    info.useMftFile = 1;
    const PropertyRows rows = BuildScanPartitionRows(&info, nullptr);
    // The exact count also guards the rows read by index below.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"  From first boot record", "Yes"}));
    EXPECT_EQ(rows[1].second, "-");
    EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"  From index/folder comparision", "Yes"}));
    EXPECT_EQ(rows[8], (std::pair<std::string, std::string>{"  From files analysis", "Yes"}));
    EXPECT_EQ(Value(rows, "partition sectors count"), "4294967297");
    EXPECT_EQ(Value(rows, "Use$MFT"), "Yes");
    EXPECT_EQ(Value(rows, "ProcessFilesfrom$MFTonly"), "No");
    EXPECT_EQ(Value(rows, "$MFTSector"), "6291456");
    EXPECT_EQ(rows.back().first, "SectorsCountfromSystemFiles");
}

TEST(ScanPartitionRows, OtherCandidatesAndLostPartitions) {
    CSearchedPartitionInfo ext2;
    ext2.fileSystemType = kFsExt2;
    ext2.totalSectors = 16384;
    ext2.cluster0Sector = 2048;
    ext2.sectorsPerCluster = 2;
    // The plain base class has no evidence rows, just the three sizes that any candidate carries.
    EXPECT_EQ(BuildScanPartitionRows(&ext2, nullptr),
              (PropertyRows{{"partition sectors count", "16384"}, {"data area start sector", "2048"}, {"sectors per cluster", "2"}}));
    const LostPartitionRecord lost{63, uint64_t{1} << 33};
    // The record holds the start first and the total second, but the rows show the total first.
    EXPECT_EQ(BuildScanPartitionRows(nullptr, &lost), (PropertyRows{{"Total Sector", "8589934592"}, {"Start Sector", "63"}}));
    EXPECT_TRUE(BuildScanPartitionRows(nullptr, nullptr).empty());
}

TEST(PropertiesDialogs, ListTheRowsInTwoColumns) {
    SmallTree t(kFsFat32, FatFile(0x20, 12, 5, {{0, 3}, {10, 1}}), Folder("root"));
    CPropertiesDlg dlg;
    // Set before Create, which fills the list. The tree is declared before the dialog and so
    // outlives it.
    dlg.m_node = t.child;
    ASSERT_TRUE(dlg.Create());
    QTreeWidget& list = dlg.List();
    EXPECT_EQ(dlg.windowTitle(), "Properties");
    EXPECT_EQ(list.headerItem()->text(0), "Name");
    EXPECT_EQ(list.headerItem()->text(1), "Value");
    EXPECT_EQ(list.columnWidth(0), 200);
    EXPECT_EQ(list.columnWidth(1), 200);
    // Checked with ASSERT because topLevelItem returns null for an index past the end, and the
    // next lines use item 7.
    ASSERT_EQ(list.topLevelItemCount(), static_cast<int>(kFatFileRows.size()));
    EXPECT_EQ(list.topLevelItem(7)->text(0), "Lay out");
    EXPECT_EQ(list.topLevelItem(7)->text(1), "2: 3 - 12: 1.");
    dlg.DestroyWindow();

    const LostPartitionRecord lost{63, 1000};
    CScanPartitionPropertiesDlg part;
    // The dialog holds a pointer to the local record, which has to stay valid while the dialog
    // uses it.
    part.m_lostPartition = &lost;
    ASSERT_TRUE(part.Create());
    EXPECT_EQ(part.windowTitle(), "Scan Partition Properties");
    ASSERT_EQ(part.List().topLevelItemCount(), 2);
    EXPECT_EQ(part.List().topLevelItem(0)->text(0), "Total Sector");
    part.DestroyWindow();
}

}  // namespace
