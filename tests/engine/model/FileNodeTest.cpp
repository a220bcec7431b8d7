// The found-file tree: geometry lookup, check states, statistics and the stored file-system node.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/MemoryStream.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CollectTreeNodes.h"

using velta::test::Hex;
using velta::test::MemoryStream;

namespace {

// Builds small trees of file nodes by hand and checks what the nodes derive from each other:
// geometry and type looked up through the parents, folder check states worked out from the
// children, and totals kept in file-system nodes while checks are toggled. The helpers create
// nodes with NTFS properties and hang them under a parent, which then owns them, so freeing the
// root through TreeDeleter frees the whole tree. Totals must be computed once with
// RecomputeStatistics after the tree is built, since toggles only adjust them. Further tests cover
// the stored form, very deep trees and the ownership of properties.
struct TreeDeleter {
    void operator()(CFileNode* root) const { FreeFileTree(root); }
};

// The caller receives an owning pointer and must hand it to a node with SetProperties, which takes
// over freeing it.
IFileProperties* Props(const std::string& name, bool folder, int64_t size, uint16_t extra = 0) {
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    p->SetName(name.c_str(), name.size());
    p->SetAttributes(static_cast<uint16_t>((folder ? kAttrDirectory : 0) | extra));
    p->SetFileSize(size);
    return p;
}

// Children go to the front of the chain, so the node added last comes first when the chain is
// walked. The returned child belongs to the parent from here on.
CFileNode* Add(CFileNode* parent, CFileNode* child, const std::string& name, bool folder, int64_t size = 0, uint16_t extra = 0) {
    child->SetProperties(Props(name, folder, size, extra));
    parent->AddChild(child);
    return child;
}

CFileNode* AddNode(CFileNode* parent, const std::string& name, bool folder, int64_t size = 0, uint16_t extra = 0) {
    return Add(parent, CreateFileNode(), name, folder, size, extra);
}

// Works only on nodes that already have properties, because the pointer is not checked.
uint8_t State(const CFileNode* n) { return n->GetProperties()->GetCheckState(); }

// Sets the states of a folder's children by a pattern of '0', '1' and '2'.
void SetChildStates(CFileNode* folder, const std::string& pattern) {
    size_t i = 0;
    // The pattern needs at least one digit per child. Its first digit goes to the head of the
    // chain, which is the child added last.
    for (CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->GetProperties()->SetCheckState(static_cast<uint8_t>(pattern[i++] - '0'));
}

// A fresh count of the checked files below a file-system node. Recounting resets the node's totals, so a drift is
// seen at the step that made it.
FileStatistics Recount(CFileSystemNode* fs) {
    fs->RecomputeStatistics();
    FileStatistics s;
    fs->GetStatistics(&s);
    return s;
}

}  // namespace

TEST(FileNode, GeometryAndTypeComeFromTheNearestFileSystemNode) {
    std::unique_ptr<CFileNode, TreeDeleter> lone(CreateFileNode());
    // Both outputs start at 5 so that the zeros below prove a failed lookup clears them rather
    // than leaving them untouched.
    int64_t c0 = 5;
    uint32_t spc = 5;
    EXPECT_FALSE(lone->GetGeometry(&c0, &spc));
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(spc, 0u);
    EXPECT_EQ(lone->GetFileSystemType(), kFileSystemTypeUnknown);

    std::unique_ptr<CFileSystemNode, TreeDeleter> root(CreateFileSystemNode());
    root->SetProperties(Props("Root", true, 0));
    root->SetGeometry(63, 8);
    root->SetFileSystemType(5);
    // A raw pointer is enough here, as the root frees this node together with the rest of the
    // tree.
    CFileSystemNode* inner = CreateFileSystemNode();
    Add(root.get(), inner, "part", true);
    inner->SetGeometry(2048, 1);
    inner->SetFileSystemType(2);
    CFileNode* file = AddNode(inner, "f", false);
    CFileNode* top = AddNode(root.get(), "g", false);
    EXPECT_TRUE(file->GetGeometry(&c0, &spc));
    EXPECT_EQ(c0, 2048);
    EXPECT_EQ(file->GetFileSystemType(), 2u);
    EXPECT_TRUE(top->GetGeometry(&c0, &spc));
    EXPECT_EQ(spc, 8u);
    EXPECT_EQ(top->GetFileSystemType(), 5u);

    // The file is a grandchild of the root, and removal works only from the direct parent. The
    // refused call must leave the chain as it was.
    EXPECT_FALSE(CFileNode::RemoveChild(root.get(), file));
    EXPECT_EQ(inner->GetFirstChild(), file);
    EXPECT_TRUE(CFileNode::RemoveChild(inner, file));
    EXPECT_EQ(inner->GetFirstChild(), nullptr);
    EXPECT_EQ(file->GetParent(), nullptr);
    // Once removed, the file is no longer reached when the root is freed, so the test has to free
    // it.
    FreeFileTree(file);
}

struct FolderCase {
    const char* children;  // states of the children, chain order
    uint8_t expected;
};

class FolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderRule, UpdateDirectoryChecks) {
    std::unique_ptr<CFileNode, TreeDeleter> folder(CreateFileNode());
    folder->SetProperties(Props("d", true, 0));
    // The folder starts as fully checked, so the cases that expect 0 or 1 show that the state is
    // really recalculated.
    folder->GetProperties()->SetCheckState(kCheckFull);
    const std::string pattern = GetParam().children;
    for (size_t i = 0; i < pattern.size(); ++i) AddNode(folder.get(), "c" + std::to_string(i), false);
    SetChildStates(folder.get(), pattern);
    EXPECT_TRUE(UpdateDirectoryChecks(folder.get()));
    EXPECT_EQ(State(folder.get()), GetParam().expected);
}

// A folder gets 2 only when it has children and all of them are 2, and 0 when it is empty or all
// children are 0. Anything else gives 1, so a partly checked child makes its parent partial too,
// as in "12".
INSTANTIATE_TEST_SUITE_P(FileNode, FolderRule,
                         ::testing::Values(FolderCase{"", 0}, FolderCase{"00", 0}, FolderCase{"01", 1}, FolderCase{"10", 1},
                                           FolderCase{"22", 2}, FolderCase{"20", 1}, FolderCase{"2", 2}, FolderCase{"12", 1}),
                         [](const auto& info) { return std::string("children_") + (info.param.children[0] ? info.param.children : "none"); });

TEST(FileNode, ToggleRules) {
    std::unique_ptr<CFileSystemNode, TreeDeleter> root(CreateFileSystemNode());
    root->SetProperties(Props("Root", true, 0));
    CFileNode* dir = AddNode(root.get(), "dir", true);
    CFileNode* sub = AddNode(dir, "sub", true);
    CFileNode* a = AddNode(sub, "a", false, 100, kAttrCompressed);
    CFileNode* b = AddNode(dir, "b", false, 50, kAttrEncrypted);
    CFileNode* empty = AddNode(root.get(), "empty", true);
    root->RecomputeStatistics();
    FileStatistics s;
    root->GetStatistics(&s);
    // The values come in pairs of total and checked: files, bytes, compressed files, encrypted
    // files. Folders are not counted, so the two files give 2 files and 100 + 50 = 150 bytes.
    EXPECT_EQ(s, (FileStatistics{2, 0, 150, 0, 1, 0, 1, 0}));

    root->ToggleCheck(a, false);
    EXPECT_EQ(State(a), kCheckFull);
    // The only child of sub is now checked, so sub is full. The folder dir still holds the
    // unchecked b, which makes it and the root partial.
    EXPECT_EQ(State(sub), kCheckFull);
    EXPECT_EQ(State(dir), kCheckPartial);
    EXPECT_EQ(State(root.get()), kCheckPartial);
    root->GetStatistics(&s);
    EXPECT_EQ(s, (FileStatistics{2, 1, 150, 100, 1, 1, 1, 0}));
    // A partly checked folder becomes checked as a whole...
    root->ToggleCheck(dir, false);
    EXPECT_EQ(State(b), kCheckFull);
    root->GetStatistics(&s);
    EXPECT_EQ(s, (FileStatistics{2, 2, 150, 150, 1, 1, 1, 1}));
    // ...and a checked one unchecks its whole subtree.
    root->ToggleCheck(dir, false);
    EXPECT_EQ(State(a), kCheckNone);
    EXPECT_EQ(State(root.get()), kCheckNone);
    root->GetStatistics(&s);
    EXPECT_EQ(s.checkedFiles, 0u);
    EXPECT_EQ(s.checkedSize, 0u);
    // An empty folder toggles to 2 and keeps it; the folder rule then gives it 0.
    root->ToggleCheck(empty, false);
    EXPECT_EQ(State(empty), kCheckFull);
    UpdateDirectoryChecks(root.get());
    EXPECT_EQ(State(empty), kCheckNone);
    // onlySelf changes the node alone.
    root->ToggleCheck(b, true);
    EXPECT_EQ(State(b), kCheckFull);
    // Neither the parent's state nor the totals follow such a change, so b is checked here while
    // checkedFiles stays 0.
    EXPECT_EQ(State(dir), kCheckNone);
    root->GetStatistics(&s);
    EXPECT_EQ(s.checkedFiles, 0u);
    // The call returns the mark held before, which is 0 for a new node, and also answers 0 when
    // there is no node.
    EXPECT_EQ(root->SetPropertiesMark(b, 4), 0);
    EXPECT_EQ(root->SetPropertiesMark(nullptr, 4), 0);
    EXPECT_EQ(b->GetProperties()->GetMark(), 4);
}

TEST(FileNode, CheckedCountersMatchARecountAfterRandomToggles) {
    // The fixed seed makes a failure repeatable, and the step number in the message then leads
    // back to the same toggle.
    std::mt19937 rng(2024);
    std::unique_ptr<CFileSystemNode, TreeDeleter> root(CreateFileSystemNode());
    root->SetProperties(Props("Root", true, 0));
    std::vector<CFileNode*> all{root.get()};
    std::vector<CFileSystemNode*> fileSystems{root.get()};
    std::vector<CFileNode*> folders{root.get()};
    for (int i = 0; i < 400; ++i) {
        CFileNode* parent = folders[rng() % folders.size()];
        // One node in ten is a file system, three are folders and six are files. File systems
        // count as folders below, so they can end up nested inside each other.
        const int kind = static_cast<int>(rng() % 10);
        CFileNode* n;
        if (kind == 0) {
            auto* fs = CreateFileSystemNode();
            n = Add(parent, fs, "fs" + std::to_string(i), true);
            fileSystems.push_back(fs);
        } else {
            const bool folder = kind < 4;
            const uint16_t extra = rng() % 3 == 0 ? kAttrCompressed : rng() % 3 == 0 ? kAttrEncrypted : 0;
            n = AddNode(parent, "n" + std::to_string(i), folder, static_cast<int64_t>(rng() % 100000), extra);
        }
        if (n->IsDirectory()) folders.push_back(n);
        all.push_back(n);
    }
    // Toggles change the totals by differences, so each node needs a correct starting count before
    // the first one.
    for (CFileSystemNode* fs : fileSystems) fs->RecomputeStatistics();
    for (int step = 0; step < 300; ++step) {
        root->ToggleCheck(all[rng() % all.size()], false);
        for (CFileSystemNode* fs : fileSystems) {
            FileStatistics kept;
            // The kept totals have to be copied before Recount runs, because it overwrites them
            // and the comparison would then always hold.
            fs->GetStatistics(&kept);
            ASSERT_EQ(kept, Recount(fs)) << "step " << step << " node " << fs->GetProperties()->GetName();
        }
    }
}

TEST(FileNode, StoredFileSystemNode) {
    std::unique_ptr<CFileSystemNode, TreeDeleter> root(CreateFileSystemNode());
    root->SetProperties(Props("Root", true, 0));
    AddNode(root.get(), "a", false, 0x1000, kAttrEncrypted);
    root->ToggleCheck(root->GetFirstChild(), false);
    root->RecomputeStatistics();
    // A start of -1 shows that the sector is stored signed, as eight ff bytes.
    root->SetGeometry(-1, 0x80);
    root->SetFileSystemType(4);
    CFileSystemNode::SetLabel(root.get(), std::string(45, 'L').c_str());
    // The label is cut from 45 to 40 bytes, which is the 0x28 at the end of the fixed part and the
    // 40 bytes that follow it.
    EXPECT_EQ(root->GetLabelLength(), 40u);
    uint8_t blob[kVolumeDescriptionSize] = {0, 0, 0, 0, 2};
    root->SetVolumeBlob(blob);
    EXPECT_TRUE(root->IsViewRoot());
    MemoryStream s;
    ASSERT_TRUE(root->Save(&s));
    EXPECT_EQ(s.data.size(), 60u + 40);
    // Eight totals take the first 40 bytes, then come the start sector (8), sectors per cluster
    // (4), type (4) and label length (4), 60 in all. The checked totals are written as 0 although
    // the file is checked, so a loaded node starts with nothing checked.
    EXPECT_EQ(Hex(s.data.substr(0, 60)),
              "01 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "01 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff 80 00 00 00 04 00 00 00 28 00 00 00");
    std::unique_ptr<CFileSystemNode, TreeDeleter> back(CreateFileSystemNode());
    ASSERT_TRUE(back->Load(&s));
    FileStatistics st;
    back->GetStatistics(&st);
    EXPECT_EQ(st, (FileStatistics{1, 0, 0x1000, 0, 0, 0, 1, 0}));
    EXPECT_EQ(std::string(back->GetLabel()), std::string(40, 'L'));
    // The volume blob is not part of the stored record, so the view-root answer that came from it
    // is gone after a load.
    EXPECT_FALSE(back->IsViewRoot());
    EXPECT_EQ(back->GetFileSystemType(), 4u);
    CFileSystemNode::SetLabel(back.get(), nullptr);
    EXPECT_EQ(back->GetLabel(), nullptr);
}

TEST(FileNode, DeepTreesNeedNoCallStack) {
    std::unique_ptr<CFileSystemNode, TreeDeleter> root(CreateFileSystemNode());
    root->SetProperties(Props("Root", true, 0));
    CFileNode* at = root.get();
    // Recursion with one call per level would overflow the stack at this depth. That holds for
    // counting, toggling, the folder rule and also for freeing the tree at the end of the test.
    for (int i = 0; i < 200000; ++i) at = AddNode(at, "d", true);
    AddNode(at, "leaf", false, 1);
    root->RecomputeStatistics();
    root->ToggleCheck(root->GetFirstChild(), false);
    EXPECT_TRUE(UpdateDirectoryChecks(root.get()));
    // The single leaf's state has to climb through all 200000 folders to reach the root.
    EXPECT_EQ(State(root.get()), kCheckFull);
    FileStatistics s;
    root->GetStatistics(&s);
    EXPECT_EQ(s.checkedFiles, 1u);
}

// Each node frees the properties it owns, once: a node that shows another's leaves them alone, and a swap or a
// hand-over moves the ownership with them (the sanitizers see a use after free, a double free or a leak).
TEST(FileNode, PropertiesGoWithTheNodeThatOwnsThem) {
    std::unique_ptr<CFileNode, TreeDeleter> owner(CreateFileNode());
    owner->SetProperties(Props("a", false, 1));
    IFileProperties* a = owner->GetProperties();
    {
        std::unique_ptr<CFileNode, TreeDeleter> view(CreateFileNode());
        view->ShareProperties(a);
        EXPECT_EQ(view->GetProperties(), a);
    }
    // The view is already destroyed here, so this read would touch freed memory if the view had
    // freed what it only shared.
    EXPECT_STREQ(a->GetName(), "a") << "the view left the owner's properties alone";
    std::unique_ptr<CFileNode, TreeDeleter> other(CreateFileNode());
    other->SetProperties(Props("b", false, 2));
    IFileProperties* b = other->GetProperties();
    owner->SwapProperties(other.get());
    EXPECT_EQ(owner->GetProperties(), b);
    EXPECT_EQ(other->GetProperties(), a);
    // Ownership moves to the caller and the node is left with no properties, so it frees nothing
    // later.
    std::unique_ptr<IFileProperties> taken = other->TakeProperties();
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(other->GetProperties(), nullptr);
    owner->SetProperties(std::move(taken));
    EXPECT_EQ(owner->GetProperties(), a) << "b went with the properties the owner replaced";
}
