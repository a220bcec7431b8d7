// The ticked selection follows the tree's check marks; what it takes on a target is counted in whole blocks with
// its folders, so a target that holds the bytes but not the blocks is refused.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "wizard/rules/DeletedFilesTree.h"
#include "support/FullTargetVolume.h"
#include "support/TestSupport.h"
#include "wizard/rules/RecoveryRun.h"
#include "wizard/rules/TargetFileSystem.h"

namespace {

CFileNode* AddFile(CFileNode* parent, const char* name, int64_t size, uint16_t attributes = 0) {
    CRAWFileProperties* p = CreateRAWFileProperties();
    p->SetName(name);
    p->SetFileSize(size);
    p->SetAttributes(attributes);
    CFileNode* n = CreateFileNode();
    n->SetProperties(p);
    parent->AddChild(n);
    return n;
}

// A volume node "C" below the root, as the trees of a scan hold one.
CFileSystemNode* AddPartition(CFileSystemNode* root) {
    CFileSystemNode* partition = CreateFileSystemNode();
    CRAWFileProperties* pp = CreateRAWFileProperties();
    pp->SetName("C");
    pp->SetAttributes(kAttrDirectory);
    partition->SetProperties(pp);
    root->AddChild(partition);
    return partition;
}

TEST(RecoveryRun, TheSelectionIsWhatIsTickedBelowTheRoot) {
    EXPECT_EQ(TickedFilesOf(nullptr).files, 0u);
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    CFileNode* folder = AddFile(root.get(), "Photos", 0, kAttrDirectory);
    AddFile(folder, "a.jpg", 1000);
    AddFile(folder, "b.jpg", 24, kAttrEncrypted);
    CFileNode* c = AddFile(root.get(), "c.txt", 7);
    root->RecomputeStatistics();
    EXPECT_EQ(TickedFilesOf(root.get()).files, 0u) << "nothing ticked yet";
    root->ToggleCheck(folder, false);
    TickedSelection s = TickedFilesOf(root.get());
    EXPECT_EQ(s.files, 2u);
    EXPECT_EQ(s.bytes, 1024u);
    EXPECT_EQ(s.encryptedFiles, 1u);
    root->ToggleCheck(c, false);
    EXPECT_EQ(TickedFilesOf(root.get()).bytes, 1031u);
    root->ToggleCheck(folder, false);
    s = TickedFilesOf(root.get());
    EXPECT_EQ(s.files, 1u);
    EXPECT_EQ(s.bytes, 7u);
    EXPECT_EQ(s.encryptedFiles, 0u);
}

TEST(RecoveryRun, AFileTakesWholeBlocks) {
    const struct {
        uint64_t bytes, block, taken;
    } rows[] = {
        {0, 4096, 0},           {1, 4096, 4096},       {4095, 4096, 4096},          {4096, 4096, 4096},
        {4097, 4096, 8192},     {102410, 1024, 103424}, {102410, 4096, 106496},     {102410, 512, 102912},
        {102400, 1024, 102400}, {7, 0, 7},             {7, 1, 7},                   {UINT64_MAX, 4096, UINT64_MAX},
        {UINT64_MAX - 4095, 4096, UINT64_MAX - 4095},
    };
    for (const auto& r : rows) EXPECT_EQ(RoundUpToBlocks(r.bytes, r.block), r.taken) << r.bytes << " in " << r.block;
}

TEST(RecoveryRun, WhatTheTickedFilesTakeCountsABlockForEveryFolder) {
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    CFileSystemNode* partition = AddPartition(root.get());
    CFileNode* folder = AddFile(partition, "Photos", 0, kAttrDirectory);
    AddFile(folder, "a.jpg", 1000);
    AddFile(folder, "b.jpg", 4097);
    AddFile(partition, "c.txt", 0);
    CFileNode* unticked = AddFile(partition, "d.bin", 1 << 20);
    root->ToggleCheck(partition, false);
    root->ToggleCheck(unticked, false);
    root->RecomputeStatistics();
    EXPECT_EQ(TickedFilesOf(root.get()).bytes, 5097u);
    // The dated folder and Photos, then a block and two blocks; the empty file takes none.
    EXPECT_EQ(BytesOnTarget(root.get(), 4096), 2 * 4096u + 4096u + 8192u);
    EXPECT_EQ(BytesOnTarget(root.get(), 0), 2u + 5097u);
    EXPECT_EQ(BytesOnTarget(nullptr, 4096), 0u);
}

// Ten files of 102,410 bytes (1,000 KiB) and an Ext2 target with 1,010 KiB free: the sum of their sizes fits, the
// blocks they take (1,010 KiB of data alone) do not.
TEST(RecoveryRun, ATargetThatHoldsTheBytesButNotTheBlocksIsRefused) {
    const std::string dir = velta::test::ScratchDir("full-target-check");
    velta::test::FullTargetVolume volume(dir);
    ASSERT_FALSE(volume.fixture.empty()) << volume.why;
    if (volume.mountPoint.empty()) GTEST_SKIP() << volume.why;
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    CFileSystemNode* partition = AddPartition(root.get());
    for (const auto& [name, sha] : volume.shaOf) AddFile(partition, name.c_str(), 102410);
    root->ToggleCheck(partition, false);
    root->RecomputeStatistics();
    const TargetFileSystem target = ReadTargetFileSystem(volume.mountPoint);
    ASSERT_EQ(target.error, 0);
    EXPECT_EQ(target.blockBytes, 1024u);
    EXPECT_EQ(target.availableBytes, 1010u * 1024u);
    EXPECT_TRUE(HasEnoughFreeSpace(TickedFilesOf(root.get()).bytes, target)) << "the bytes alone fit";
    EXPECT_EQ(BytesOnTarget(root.get(), target.blockBytes), 10 * 103424u + 1024u);
    EXPECT_FALSE(HasEnoughFreeSpace(BytesOnTarget(root.get(), target.blockBytes), target));
}

}  // namespace
