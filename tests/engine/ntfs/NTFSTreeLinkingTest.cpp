// The NTFS folder linking over built records: parents, order and lost files, a long leftover chain, and the
// one-pass prune of empty folders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/ntfs/NTFSRecordParser.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/search/CSearchedPartitionInfo.h"

namespace {

std::unique_ptr<NTFSNodeRecord> Record(const char* name, int64_t number, int64_t parent, bool folder,
                                       uint32_t inUse = 1) {
    auto r = std::make_unique<NTFSNodeRecord>();
    r->recordNumber = number;
    r->parent = parent;
    r->inUseOrDirectory = inUse;
    r->properties = CreateNTFSFileProperties();
    r->properties->SetName(name, std::strlen(name));
    r->properties->SetAttributes(folder ? kAttrDirectory : 0);
    return r;
}

std::string Names(const CFileNode* parent) {
    std::string s;
    for (const CFileNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        s += std::string(c->GetProperties()->GetName()) + (c->GetFirstChild() ? "(" + Names(c) + ")" : "") + " ";
    }
    return s;
}

}  // namespace

TEST(NTFSTreeLinking, ParentsOrderAndLostFiles) {
    NTFSTreeBuildContext context;
    context.records.push_back(Record("docs", 64, 5, true));
    context.records.push_back(Record("a.txt", 65, 64, false));
    context.records.push_back(Record("b.txt", 66, 64, false));
    context.records.push_back(Record("top.txt", 67, 5, false));
    context.records.push_back(Record("under3.txt", 68, 3, false));         // metadata parent: lost
    context.records.push_back(Record("meta24", 24, 900, true));             // never adopts
    context.records.push_back(Record("into24.txt", 69, 24, false));
    context.records.push_back(Record("dir25", 25, 901, true));              // adopts
    context.records.push_back(Record("into25.txt", 70, 25, false));
    context.records.push_back(Record("loopA", 80, 81, true));               // two folders naming each other
    context.records.push_back(Record("loopB", 81, 80, true));
    NTFSRecordSet set;
    CSearchedPartitionInfo info;
    ResetLostFilesCounter();
    CFileNode* holder = LinkNTFSDirectoryTree(set, nullptr, &context, info);
    // Children come out in reverse record order, LostFiles1 (inserted last) first; the leftovers go in by
    // parent number, folder 25 adopts its child, 24 does not, and a folder never adopts its own ancestor.
    EXPECT_EQ(Names(holder), "LostFiles1(dir25(into25.txt ) meta24 loopB(loopA ) into24.txt under3.txt ) top.txt "
                             "docs(b.txt a.txt ) ");
    const CFileNode* lost = holder->GetFirstChild();
    EXPECT_EQ(lost->GetProperties()->GetStateFlags(), kStateTemp);
    EXPECT_TRUE(lost->GetProperties()->IsDirectory());
}

// Leftover folders chained parent to child, as a crafted volume can hold them: one nested branch under
// LostFiles1, and a loop closed back onto the chain's head never links.
TEST(NTFSTreeLinking, LongLeftoverChainNests) {
    constexpr int kDepth = 50000;
    NTFSTreeBuildContext context;
    context.records.push_back(Record("d0", 1000, 1000 + kDepth - 1, true));  // its parent is the last one
    for (int k = 1; k < kDepth; ++k) context.records.push_back(Record("d", 1000 + k, 1000 + k - 1, true));
    NTFSRecordSet set;
    ResetLostFilesCounter();
    CFileNode* holder = LinkNTFSDirectoryTree(set, nullptr, &context, CSearchedPartitionInfo());
    ASSERT_NE(holder->GetFirstChild(), nullptr);
    int depth = 0;
    for (const CFileNode* n = holder->GetFirstChild()->GetFirstChild(); n != nullptr; n = n->GetFirstChild()) {
        ++depth;
        EXPECT_EQ(n->GetNextSibling(), nullptr);
    }
    EXPECT_EQ(depth, kDepth);
}

TEST(NTFSTreeLinking, PruneIsOnePass) {
    CFileSystemNode* root = CreateNTFSRootNode(0, 8, 0, "Label");
    auto add = [](CFileNode* parent, const char* name, bool folder) {
        CFileNode* n = CreateFileNode();
        CNTFSFileProperties* p = CreateNTFSFileProperties();
        p->SetName(name, std::strlen(name));
        p->SetAttributes(folder ? kAttrDirectory : 0);
        n->SetProperties(p);
        parent->AddChild(n);
        return n;
    };
    add(root, "empty", true);
    CFileNode* outer = add(root, "outer", true);
    add(outer, "inner", true);
    add(add(root, "full", true), "f.txt", false);
    PruneEmptyDirectories(root);
    EXPECT_EQ(Names(root), "full(f.txt ) outer ");  // outer lost its only child in this pass, so it stays
    EXPECT_STREQ(root->GetProperties()->GetName(), "1 NTFS");
    EXPECT_STREQ(root->GetLabel(), "Label");
    EXPECT_EQ(root->GetFileSystemType(), 3u);
    FreeFileTree(root);
}
