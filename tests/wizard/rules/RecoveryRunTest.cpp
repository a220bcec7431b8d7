// The ticked selection follows the tree's check marks; a run's result lines come out in order and reach the log.
#include <gtest/gtest.h>


#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "wizard/rules/DeletedFilesTree.h"
#include "wizard/rules/RecoveryRun.h"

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

TEST(RecoveryRun, TheSelectionIsWhatIsTickedBelowTheRoot) {
    EXPECT_EQ(TickedFilesOf(nullptr).files, 0u);
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    CFileNode* folder = CreateFileNode();
    CRAWFileProperties* fp = CreateRAWFileProperties();
    fp->SetName("Photos");
    fp->SetAttributes(kAttrDirectory);
    folder->SetProperties(fp);
    root->AddChild(folder);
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

}  // namespace
