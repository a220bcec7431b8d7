// Rows of a folder for views: count, lookup both ways, and the owning tree handle.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/FolderRows.h"

namespace {

// Builds a small tree and checks that a folder's children can be addressed by row number and found
// again from the node. Rows follow the child chain, where new children go to the front, so adding
// a, b, c gives the rows c, b, a. The tree handle owns every node, including the raw pointers
// returned here.
CFileNode* AddNamed(CFileNode* parent, const std::string& name) {
    CFileNode* node = CreateFileNode();
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    p->SetName(name.c_str(), name.size());
    node->SetProperties(p);
    parent->AddChild(node);
    return node;
}

}  // namespace

TEST(FolderRows, RowsFollowTheChainAndAnswerBothWays) {
    FileTreeHandle<> root(CreateFileNode());
    CFileNode* a = AddNamed(root.get(), "a");
    CFileNode* b = AddNamed(root.get(), "b");
    CFileNode* c = AddNamed(root.get(), "c");
    CFileNode* grandchild = AddNamed(a, "deep");

    EXPECT_EQ(root->CountChildren(), 3u);
    EXPECT_EQ(a->CountChildren(), 1u);
    EXPECT_EQ(b->CountChildren(), 0u);

    const FolderRows rows(root.get());
    ASSERT_EQ(rows.Count(), 3u);
    // Children are added to the front of the chain.
    EXPECT_EQ(rows.At(0), c);
    EXPECT_EQ(rows.At(1), b);
    EXPECT_EQ(rows.At(2), a);
    // A row past the end gives null instead of failing.
    EXPECT_EQ(rows.At(3), nullptr);
    EXPECT_EQ(rows.RowOf(a), 2u);
    EXPECT_EQ(rows.RowOf(c), 0u);
    // Only direct children have a row; deeper nodes and the folder itself have none.
    EXPECT_FALSE(rows.RowOf(grandchild).has_value());
    EXPECT_FALSE(rows.RowOf(root.get()).has_value());

    const FolderRows none(nullptr);
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_FALSE(none.RowOf(a).has_value());
}
