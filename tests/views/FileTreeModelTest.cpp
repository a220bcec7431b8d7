// The folder tree's model: labels, images, the category filter, sorting, the lazy rows and locating a folder.
#include <gtest/gtest.h>

#include <string>

#include "BrowserTestSupport.h"
#include "views/browser/FileTreeModel.h"

using namespace velta::test;

namespace {

std::string Label(const QModelIndex& i) { return i.data().toString().toStdString(); }

TEST(FileTreeModel, LabelsImagesAndSortedLazyRows) {
    TreeFixture f;
    FileTreeModel model;
    model.SetRootNode(f.root.get(), CategoryFilter{});
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex c = model.index(0, 0);
    EXPECT_EQ(Label(c), "C (DATA)");
    EXPECT_EQ(ChooseFolderImage(f.c), kImageDrive);
    // The row count stays 0 until fetchMore, while hasChildren already says true. A view needs
    // that answer to offer the expander; without it the folder could never be opened and its rows
    // never be fetched.
    EXPECT_EQ(model.rowCount(c), 0) << "children are made when first fetched";
    ASSERT_TRUE(model.hasChildren(c));
    ASSERT_TRUE(model.canFetchMore(c));
    model.fetchMore(c);
    ASSERT_EQ(model.rowCount(c), 3);
    EXPECT_EQ(Label(model.index(0, 0, c)), "Alpha");
    EXPECT_EQ(Label(model.index(1, 0, c)), "mid");
    EXPECT_EQ(Label(model.index(2, 0, c)), "zeta");
    EXPECT_EQ(model.NodeAt(model.index(0, 0, c)), f.alpha);
    // The image follows the folder's own state: this folder shows the deleted mark while the
    // partition above it shows a drive.
    EXPECT_EQ(ChooseFolderImage(f.alpha), kImageDeleted);
    EXPECT_EQ(model.parent(model.index(1, 0, c)), c);
}

TEST(FileTreeModel, ImageOrderTemporaryThenUnknownThenDeleted) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* p = AddPartition(root.get(), "P");
    // Each line takes away the state that won before: with all three set temporary wins, then 0x10
    // wins over deleted, then deleted over the plain folder.
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "a", kStateDeleted | kStateTemp | 0x10)), kImageTemporary);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "b", kStateDeleted | 0x10)), kImageUnknownState);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "c", kStateDeleted)), kImageDeleted);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "d")), kImageFolder);
    static_cast<TestFileProperties*>(p->GetProperties())->state = kStateDeleted;
    EXPECT_EQ(ChooseFolderImage(p), kImageDeleted) << "a deleted root shows the mark, not the drive";
}

TEST(FileTreeModel, CategoryFilterHidesFoldersWithoutAMatchButNeverATopLevelOne) {
    TreeFixture f;
    FileTreeHandle<CFileSystemNode> empty(CreateFileSystemNode());
    CFileSystemNode* second = AddPartition(f.root.get(), "E");
    // The second partition holds just a text file, so nothing in it can match the photo filter set
    // up below.
    AddFile(second, "readme.txt");
    CategoryFilter photos{};
    photos.allFiles = photos.audioAll = photos.videoAll = 0;
    photos.photoAll = 1;
    FileTreeModel model;
    model.SetRootNode(f.root.get(), photos);
    // Top-level rows are exempt from the filter; below them a folder stays only if it leads to a
    // matching file, which leaves "mid" out of three.
    ASSERT_EQ(model.rowCount(), 2) << "both partitions are shown, matching or not";
    const QModelIndex c = model.index(0, 0);
    model.fetchMore(c);
    ASSERT_EQ(model.rowCount(c), 1);
    const QModelIndex mid = model.index(0, 0, c);
    EXPECT_EQ(Label(mid), "mid");
    EXPECT_TRUE(model.ContainsMatchingFile(f.mid));
    EXPECT_FALSE(model.ContainsMatchingFile(f.zeta));
    model.fetchMore(mid);
    EXPECT_EQ(model.rowCount(mid), 1);
    // Partition E has a file but no folder, and files are not rows of this tree, so its row must
    // not offer to expand.
    EXPECT_FALSE(model.hasChildren(model.index(1, 0)));
}

TEST(FileTreeModel, NoSortBelowAFolderMarkedUnknown) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* p = AddPartition(root.get(), "P");
    // The state 0x10 is what turns sorting off, and it does so one level further down than one
    // might expect: not for the children of this folder but for the children of those children.
    CFileNode* lost = AddFolder(p, "lost", 0x10);
    CFileNode* inner = AddFolder(lost, "inner");
    AddFolder(lost, "b");
    AddFolder(lost, "a");
    AddFolder(inner, "z");
    AddFolder(inner, "y");
    FileTreeModel model;
    model.SetRootNode(root.get(), CategoryFilter{});
    const QModelIndex top = model.index(0, 0);
    model.fetchMore(top);
    const QModelIndex lostAt = model.index(0, 0, top);
    model.fetchMore(lostAt);
    EXPECT_EQ(Label(model.index(0, 0, lostAt)), "a") << "the marked folder's own children are sorted";
    // Row 2 relies on the sorted order a, b, inner; in the order of adding, "inner" would be row
    // 0.
    const QModelIndex innerAt = model.index(2, 0, lostAt);
    ASSERT_EQ(Label(innerAt), "inner");
    model.fetchMore(innerAt);
    // The order of adding was z, then y. A sort would have put y first.
    EXPECT_EQ(Label(model.index(0, 0, innerAt)), "z") << "theirs keep the child order";
}

TEST(FileTreeModel, LocateExpandsOnlyTheWayToAFolder) {
    TreeFixture f;
    CFileSystemNode* second = AddPartition(f.root.get(), "E");
    CFileNode* inE = AddFolder(second, "inE");
    FileTreeModel model;
    model.SetRootNode(f.root.get(), CategoryFilter{});
    // Nothing was fetched beforehand, so the model has to make the rows on the way down itself
    // before it can return an index for a folder two levels below the partition.
    const QModelIndex deep = model.LocateNode(f.mid->GetFirstChild());
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(Label(deep), "deep");
    EXPECT_TRUE(model.LocateNode(f.c).isValid()) << "the first top-level folder is found";
    // A caller cannot take an invalid index to mean that the node is absent: this partition is in
    // the tree, and the next line finds a folder inside it.
    EXPECT_FALSE(model.LocateNode(second).isValid()) << "another top-level folder is never itself a match";
    EXPECT_TRUE(model.LocateNode(inE).isValid());
}

}  // namespace
