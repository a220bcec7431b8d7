// The complete tree of a found FAT candidate on crafted records: folders whose ".." entries form cycles, candidates
// a stored scan state could hold that describe no volume, made-up folder numbering, and the repair of folders the
// search had to make up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fat/FATCompleteTree.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"

namespace {

constexpr int64_t kDataStart = 100;

// A FAT32 candidate found from folders only: one sector a cluster, data from sector 100.
CFATSearchedPartitionInfo FolderCandidate() {
    CFATSearchedPartitionInfo c;
    c.fileSystemType = kFsFat32;
    c.sectorsPerCluster = 1;
    c.cluster0Sector = kDataStart;
    c.startSector = 0;
    c.totalSectors = 1000;
    c.reservedSectors = 1;
    c.sectorsPerFat = 8;
    c.rootDirectory = 2;
    c.evidenceFlags = kFATEvidenceFolder;
    return c;
}

// A directory cluster holding "." and ".." and one file entry.
void PutDirectory(MemoryDevice& device, uint32_t cluster, uint32_t parent, const char* file) {
    uint8_t* s = device.Sector(static_cast<uint64_t>(kDataStart) + cluster - 2);
    std::memcpy(s, ".          ", 11);
    s[11] = 0x10, s[26] = static_cast<uint8_t>(cluster);
    std::memcpy(s + 32, "..         ", 11);
    s[43] = 0x10, s[58] = static_cast<uint8_t>(parent);
    std::memcpy(s + 64, file, 11);
    s[64 + 11] = 0x20, s[64 + 26] = 40, s[64 + 28] = 100;  // cluster 40, 100 bytes
}

struct Folder {
    std::string name;
    uint32_t cluster;
    const CFileNode* node;
};

std::vector<Folder> Folders(const CFileNode* root) {
    std::vector<Folder> out;
    std::vector<const CFileNode*> stack{root};
    while (!stack.empty()) {
        const CFileNode* n = stack.back();
        stack.pop_back();
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (!c->IsDirectory()) continue;
            const auto* p = static_cast<const CFATFileProperties*>(c->GetProperties());
            out.push_back({p->GetName(), p->GetFirstCluster(), c});
            stack.push_back(c);
        }
    }
    return out;
}

const Folder* FindCluster(const std::vector<Folder>& folders, uint32_t cluster) {
    for (const Folder& f : folders)
        if (f.cluster == cluster) return &f;
    return nullptr;
}

int DirNumber(const std::string& name) { return name.rfind("DIR", 0) == 0 ? std::stoi(name.substr(3)) : -1; }

// Folder 5's ".." names 6 and 6's names 5; folder 7's names itself. None of them may hang under its own descendant,
// so all stay reachable from the root (and are freed with it).
TEST(CompleteTreeTest, FoldersWhoseParentsFormACycleStayReachable) {
    MemoryDevice device(1100);
    PutDirectory(device, 5, 6, "FIVE    TXT");
    PutDirectory(device, 6, 5, "SIX     TXT");
    PutDirectory(device, 7, 7, "SEVEN   TXT");
    FATDirSectorMap records;
    for (auto [cluster, parent] : {std::pair{5u, 6u}, {6u, 5u}, {7u, 7u}}) {
        const int64_t sector = kDataStart + cluster - 2;
        records.emplace(sector, FATDirSectorRecord::FirstSector(sector, cluster, parent));
    }
    CFATSearchedPartitionInfo candidate = FolderCandidate();
    FileTreeHandle<> first(CompleteBuildFATTree(&candidate, nullptr, records, nullptr, &device, 0));
    ASSERT_NE(first, nullptr);
    const std::vector<Folder> folders = Folders(first.get());
    for (uint32_t cluster : {5u, 6u, 7u}) EXPECT_NE(FindCluster(folders, cluster), nullptr) << cluster;
    EXPECT_EQ(FindCluster(folders, 5)->node->GetParent(), FindCluster(folders, 6)->node);
    EXPECT_EQ(FindCluster(folders, 6)->node->GetParent()->GetProperties()->GetName(),
              FindCluster(folders, 7)->node->GetParent()->GetProperties()->GetName());
    EXPECT_EQ(std::string(FindCluster(folders, 7)->node->GetParent()->GetProperties()->GetName()).rfind("Lost Folders", 0), 0u);

    // The same build as a job: with no runner it runs on a thread of its own and is waited for.
    CompleteFATBuildRequest request;
    request.candidate = &candidate;
    request.device = &device;
    request.records = &records;
    FileTreeHandle<> threaded(StartCompleteFATBuild(&request));
    EXPECT_TRUE(request.done);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(Folders(threaded.get()).size(), folders.size());

    // A later build numbers its made-up folders after the first's.
    int highestFirst = -1;
    for (const Folder& f : folders) highestFirst = std::max(highestFirst, DirNumber(f.name));
    ASSERT_GE(highestFirst, 0);
    FileTreeHandle<> second(CompleteBuildFATTree(&candidate, nullptr, records, nullptr, &device, 1));
    ASSERT_NE(second, nullptr);
    for (const Folder& f : Folders(second.get())) {
        if (DirNumber(f.name) >= 0) {
            EXPECT_GT(DirNumber(f.name), highestFirst) << f.name;
        }
    }
}

struct BadCandidate {
    const char* name;
    void (*spoil)(CFATSearchedPartitionInfo&);
};

class CompleteTreeRefuses : public ::testing::TestWithParam<BadCandidate> {};

// Fields of a stored candidate are not checked when loaded; the build refuses what describes no volume.
TEST_P(CompleteTreeRefuses, CandidatesThatDescribeNoVolume) {
    MemoryDevice device(1100);
    PutDirectory(device, 5, 0, "FIVE    TXT");
    FATDirSectorMap records;
    records.emplace(kDataStart + 3, FATDirSectorRecord::FirstSector(kDataStart + 3, 5, 0));
    CFATSearchedPartitionInfo candidate = FolderCandidate();
    GetParam().spoil(candidate);
    EXPECT_EQ(CompleteBuildFATTree(&candidate, nullptr, records, nullptr, &device, 0), nullptr);
    EXPECT_EQ(CompleteBuildExFATTree(&candidate, nullptr, records, nullptr, &device, 0, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CompleteTreeRefuses,
    ::testing::Values(BadCandidate{"spc0", [](CFATSearchedPartitionInfo& c) { c.sectorsPerCluster = 0; }},
                      BadCandidate{"spc3", [](CFATSearchedPartitionInfo& c) { c.sectorsPerCluster = 3; }},
                      BadCandidate{"spc256onFAT", [](CFATSearchedPartitionInfo& c) { c.sectorsPerCluster = 256; }},
                      BadCandidate{"dataPastTheEnd", [](CFATSearchedPartitionInfo& c) { c.totalSectors = 50; }},
                      BadCandidate{"dataBeforeTheStart", [](CFATSearchedPartitionInfo& c) { c.startSector = 200; }},
                      BadCandidate{"negativeStart", [](CFATSearchedPartitionInfo& c) { c.startSector = -1; }},
                      BadCandidate{"endPast64Bits", [](CFATSearchedPartitionInfo& c) { c.totalSectors = INT64_MAX; c.startSector = 10; }},
                      BadCandidate{"noFatType", [](CFATSearchedPartitionInfo& c) { c.fileSystemType = kFsNtfs; }}),
    velta::test::ParamName());

CFileNode* MakeFolder(const char* name, uint32_t cluster, uint16_t state) {
    CFATFileProperties* p = CreateFATFileProperties();
    p->SetName(name);
    p->SetAttributes(kAttrDirectory);
    p->SetFirstCluster(cluster);
    p->SetStateFlags(static_cast<uint8_t>(state));
    CFileNode* n = CreateFileNode();
    n->SetProperties(p);
    return n;
}

// A deleted FAT32 folder entry keeps only the low word of its cluster; the made-up folder of the full cluster holds
// the contents. After fixing, the folder with the contents has the entry's name and the full cluster.
TEST(CompleteTreeTest, FixingGivesTheMadeUpFolderTheDeletedEntrysName) {
    FileTreeHandle<> parent(MakeFolder("parent", 2, 0));
    CFileNode* temp = MakeFolder("DIR5", 0x00012345, kStateDeleted | kStateTemp);
    CFileNode* entry = MakeFolder("Holiday", 0x2345, kStateDeleted);
    CFileNode* other = MakeFolder("DIR6", 0x00022346, kStateDeleted | kStateTemp);
    CFileNode* content = CreateFileNode();
    CFATFileProperties* file = CreateFATFileProperties();
    file->SetName("photo.jpg");
    content->SetProperties(file);
    temp->AddChild(content);
    parent->AddChild(temp);
    parent->AddChild(other);
    parent->AddChild(entry);
    EXPECT_TRUE(FixTempDirectories(parent.get()));
    const auto* fixed = static_cast<const CFATFileProperties*>(temp->GetProperties());
    EXPECT_STREQ(fixed->GetName(), "Holiday");
    EXPECT_EQ(fixed->GetFirstCluster(), 0x00012345u);
    EXPECT_EQ(temp->GetFirstChild(), content);
    EXPECT_STREQ(entry->GetProperties()->GetName(), "DIR5");
    EXPECT_STREQ(other->GetProperties()->GetName(), "DIR6");
}

// An entry-set offset from a stored scan state near the end of the 4096-byte buffer: the set would run past it.
TEST(CompleteTreeTest, NamedExFatFolderNeverReadsPastItsBuffer) {
    MemoryDevice device(1100);
    CFATSearchedPartitionInfo candidate = FolderCandidate();
    candidate.fileSystemType = kFsExFat;
    FATBuildContext context;
    std::vector<uint8_t> buffer(4096, 0);
    for (uint32_t offset : {4032u, 4063u, 4064u, 4095u, 0xFFFFFFE0u}) {
        SCOPED_TRACE(offset);
        if (offset < 4096) buffer[offset] = 0x85;
        CFileNode* node = CreateExFATNamedDirNode(&context, buffer.data(), offset, 9, 2);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(std::string(node->GetProperties()->GetName()).rfind("TempDIR", 0), 0u);
        FreeFileNode(node);
    }
}

}  // namespace
