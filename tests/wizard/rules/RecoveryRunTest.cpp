// The ticked selection follows the tree's check marks; a run's result lines come out in order and reach the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "platform/Log.h"
#include "support/TestSupport.h"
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

TEST(RecoveryRun, TheResultLinesNameTheCountsInOrderAndTheFolder) {
    const RecoveryRunResult run{10, 9, {"/out/Recovered data 2026-1-2-3-4-5"}};
    EXPECT_EQ(RecoveryResultLines(run, "/out"),
              (std::vector<std::string>{"10 File are to be recovered, recovered 9", "Files are saved in /out"}));
    const std::string dir = velta::test::ScratchDir("RecoveryRunLog");
    ASSERT_TRUE(InitLog((dir + "/log.txt").c_str(), 2, 0));
    LogRecoveredCount(run, "/out");
    CloseLog();
    const std::string log = velta::test::ReadFileBytes(dir + "/log.txt");
    const size_t first = log.find("10 File are to be recovered, recovered 9\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Files are saved in /out\n", first), std::string::npos) << log;
}

}  // namespace
