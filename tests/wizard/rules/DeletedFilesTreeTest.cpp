// The deleted-file view: which nodes the copy keeps, in which order, sharing what, and that freeing the view and
// the scanned tree releases every property exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "storage/device/CImageFileDevice.h"
#include "views/filters/CFileStateFilter.h"
#include "wizard/rules/DeletedFilesTree.h"
#include "wizard/rules/FileSystemTreeBuild.h"

#include "FatTestSupport.h"
#include "support/TestSupport.h"

namespace {

// How often each counted properties object was deleted, by name.
std::map<std::string, int> g_deleted;

// Adds one to the count under its name when it is deleted, so a test can tell a property that was
// never freed from one freed twice. That works only while the names within one tree differ, since
// equal names would share a count.
class CountedProperties : public CRAWFileProperties {
public:
    CountedProperties(const std::string& name, bool folder, uint8_t state) : m_label(name) {
        SetName(name.c_str());
        SetAttributes(folder ? kAttrDirectory : 0);
        SetStateFlags(state);
        SetFileSize(folder ? 0 : 100);
    }
    ~CountedProperties() override { ++g_deleted[m_label]; }

private:
    // Its own copy of the name, so the count in the destructor does not lean on what the base
    // class stores.
    std::string m_label;
};

// Appends at the end, so the order of the calls is the scanned order. It returns the new node,
// which lets calls nest: Add(Add(fs, "Live", true), "f.txt", false) puts the file inside the
// folder. The properties go with the tree.
CFileNode* Add(CFileNode* parent, const std::string& name, bool folder, uint8_t state = 0) {
    CFileNode* n = CreateFileNode();
    n->SetProperties(new CountedProperties(name, folder, state));
    parent->AppendChild(n);
    return n;
}

// Vol: live.txt, gone.txt (deleted), D/{c.png deleted, e.txt}, Live/{f.txt}, Empty/ (deleted, no children),
// G/H/g.bin (lost), tmp.bak (temporary only).
FileTreeHandle<CFileNode> Scanned() {
    // Holds 13 counted properties, the root's among them; the tests rely on that number. G and H
    // carry no state themselves, so they can be kept only for the sake of g.bin.
    FileTreeHandle<CFileNode> root(CreateFileSystemNode());
    auto* fs = static_cast<CFileSystemNode*>(root.get());
    fs->SetProperties(new CountedProperties("Vol", true, 0));
    // Geometry, type and label are set to values a fresh root would not show, so the tests can see
    // them carried over to the copy.
    fs->SetGeometry(2048, 8);
    fs->SetFileSystemType(kFsFat32);
    CFileSystemNode::SetLabel(fs, "MYLABEL");
    Add(fs, "live.txt", false);
    Add(fs, "gone.txt", false, kStateDeleted);
    CFileNode* d = Add(fs, "D", true);
    Add(d, "c.png", false, kStateDeleted);
    Add(d, "e.txt", false);
    Add(Add(fs, "Live", true), "f.txt", false);
    Add(fs, "Empty", true, kStateDeleted);
    Add(Add(Add(fs, "G", true), "H", true), "g.bin", false, kStateLost);
    Add(fs, "tmp.bak", false, kStateTemp);
    return root;
}

// Direct children only, in link order, so a comparison checks the order as well as the names.
std::vector<std::string> ChildNames(const CFileNode* n) {
    std::vector<std::string> names;
    for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        names.push_back(c->GetProperties()->GetName());
    }
    return names;
}

// Looks one level down and gives null when the name is not there.
const CFileNode* Child(const CFileNode* n, const std::string& name) {
    for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (name == c->GetProperties()->GetName()) return c;
    }
    return nullptr;
}

// Every node's properties below root, by path.
void Paths(const CFileNode* n, const std::string& prefix, std::map<std::string, const IFileProperties*>& out) {
    for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        // Builds paths such as "G/H/g.bin"; the starting node's own name is left out, so trees
        // with different roots can be compared.
        const std::string path = prefix + c->GetProperties()->GetName();
        out[path] = c->GetProperties();
        Paths(c, path + "/", out);
    }
}

// The node kind is tested first, because the cast is valid only for a file system node.
bool IsViewRoot(const CFileNode* n) { return n->IsFileSystemNode() && static_cast<const CFileSystemNode*>(n)->IsViewRoot(); }

TEST(DeletedFilesTree, TheCopyKeepsStatedFilesAndTheirFoldersInReverseOrderSharingProperties) {
    // The counts live as long as the process, so each test that reads them has to empty them
    // first.
    g_deleted.clear();
    FileTreeHandle<CFileNode> scanned = Scanned();
    FileTreeHandle<CFileSystemNode> copy(CreateDeletedFilesRoot());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsViewRoot());
    EXPECT_STREQ(copy->GetProperties()->GetName(), "Deleted Files");
    EXPECT_TRUE(copy->GetProperties()->IsDirectory());
    EXPECT_EQ(copy->GetFileSystemType(), kFsUnknown);

    const CFileStateFilter filter;
    // The call answers with the target it filled, not with a new node.
    ASSERT_EQ(BuildDeletedFilesTree(scanned.get(), copy.get(), filter), copy.get());
    EXPECT_STREQ(copy->GetProperties()->GetName(), "Vol");
    EXPECT_STREQ(copy->GetLabel(), "MYLABEL");
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    copy->GetGeometry(&cluster0, &spc);
    EXPECT_EQ(cluster0, 2048);
    EXPECT_EQ(spc, 8u);
    EXPECT_EQ(copy->GetFileSystemType(), kFsFat32);

    // Reverse of the scanned order; Live (nothing stated) and Empty (an empty folder) are gone.
    EXPECT_EQ(ChildNames(copy.get()), (std::vector<std::string>{"tmp.bak", "G", "D", "gone.txt"}));
    EXPECT_EQ(ChildNames(Child(copy.get(), "D")), std::vector<std::string>{"c.png"});
    EXPECT_EQ(ChildNames(Child(Child(copy.get(), "G"), "H")), std::vector<std::string>{"g.bin"});

    std::map<std::string, const IFileProperties*> original, copied;
    Paths(scanned.get(), "", original);
    Paths(copy.get(), "", copied);
    // The seven are tmp.bak, G, G/H, G/H/g.bin, D, D/c.png and gone.txt: four files with a state
    // and the three folders that lead to them.
    EXPECT_EQ(copied.size(), 7u);
    // Compares pointers, not contents: the copy must use the very objects of the scanned tree. A
    // path unknown to that tree makes at() throw.
    for (const auto& [path, properties] : copied) EXPECT_EQ(properties, original.at(path)) << path;

    // The copy goes with the "Root" above it, as the file page frees it.
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    MarkSharingRoot(root.get());
    // Release passes the copy to the root. If the handle kept it too, the copy would be freed
    // twice.
    root->AddChild(copy.release());
    root.reset();
    EXPECT_TRUE(g_deleted.empty()) << "the view freed properties of the scanned tree";
    // The scanned tree goes last, since the copy pointed to its properties until then. Now all 13
    // must be counted, each once.
    scanned.reset();
    EXPECT_EQ(g_deleted.size(), 13u);
    for (const auto& [name, count] : g_deleted) EXPECT_EQ(count, 1) << name;
}

TEST(DeletedFilesTree, CopyAcceptedNodesAnswersWhetherItLinkedAnything) {
    FileTreeHandle<CFileNode> scanned(CreateFileNode());
    scanned->SetProperties(new CountedProperties("top", true, 0));
    Add(Add(scanned.get(), "Live", true), "a.txt", false);
    // A deleted folder with nothing in it: its state alone does not get it copied, so the first
    // call still answers false.
    Add(scanned.get(), "Gone", true, kStateDeleted);
    FileTreeHandle<CFileNode> target(CreateFileNode());
    const CFileStateFilter filter;
    EXPECT_FALSE(CopyAcceptedNodes(scanned.get(), target.get(), filter));
    EXPECT_EQ(target->GetFirstChild(), nullptr);
    Add(scanned.get(), "b.txt", false, kStateDeleted);
    EXPECT_TRUE(CopyAcceptedNodes(scanned.get(), target.get(), filter));
    EXPECT_EQ(ChildNames(target.get()), std::vector<std::string>{"b.txt"});
    // The copy's nodes share their properties: free them alone, then the scanned tree with its own.
    for (CFileNode* c = target->GetFirstChild(); c != nullptr;) {
        // Read before the delete, as the link to the next node goes with the node.
        CFileNode* next = c->GetNextSibling();
        delete c;
        c = next;
    }
    // Taken out of its handle and deleted alone: the handle would free a tree whose children have
    // just been deleted.
    delete target.release();
}

TEST(DeletedFilesTree, DeepChainsAreCopiedWithoutRecursion) {
    FileTreeHandle<CFileNode> scanned(CreateFileSystemNode());
    scanned->SetProperties(CreateRAWFileProperties());
    CFileNode* at = scanned.get();
    // A copy that called itself for each level would need 100000 frames on the stack here.
    for (int i = 0; i < 100000; ++i) {
        CFileNode* n = CreateFileNode();
        CRAWFileProperties* p = CreateRAWFileProperties();
        p->SetName("d");
        p->SetAttributes(kAttrDirectory);
        n->SetProperties(p);
        at->AddChild(n);
        at = n;
    }
    CRAWFileProperties* leaf = CreateRAWFileProperties();
    leaf->SetName("leaf");
    leaf->SetStateFlags(kStateDeleted);
    CFileNode* n = CreateFileNode();
    n->SetProperties(leaf);
    at->AddChild(n);
    FileTreeHandle<CFileSystemNode> view = MakeDeletedFilesView(scanned);
    // A handle that is still filled shows that a copy was made and the scanned tree itself was not
    // moved into the view.
    ASSERT_TRUE(scanned);
    FileStatistics s{};
    view->GetStatistics(&s);
    // The folders on the way are not counted as files, so only the leaf at the bottom is left. The
    // count is also taken over the full depth.
    EXPECT_EQ(s.files, 1u);
}

TEST(DeletedFilesTree, TheViewIsASharingRootOverTheCopyAndFreesEachPropertyOnce) {
    g_deleted.clear();
    FileTreeHandle<CFileNode> scanned = Scanned();
    FileTreeHandle<CFileSystemNode> view = MakeDeletedFilesView(scanned);
    ASSERT_TRUE(view);
    ASSERT_TRUE(scanned) << "the scanned tree stays with the controller";
    EXPECT_STREQ(view->GetProperties()->GetName(), "Root");
    EXPECT_TRUE(view->IsViewRoot());
    EXPECT_EQ(view->GetFileSystemType(), kFsFat32);
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    view->GetGeometry(&cluster0, &spc);
    EXPECT_EQ(cluster0, 2048);
    EXPECT_EQ(spc, 8u);
    // Two levels on top: the view's own "Root", and below it the copy that bears the volume's
    // name. Both are marked as sharing.
    ASSERT_EQ(view->CountChildren(), 1u);
    const CFileNode* copy = view->GetFirstChild();
    EXPECT_TRUE(IsViewRoot(copy));
    EXPECT_STREQ(copy->GetProperties()->GetName(), "Vol");
    FileStatistics s{};
    view->GetStatistics(&s);
    EXPECT_EQ(s.files, 4u);
    // Four files of 100 bytes each: gone.txt, c.png, g.bin and tmp.bak. Folders add nothing.
    EXPECT_EQ(s.totalSize, 400u);

    // The view goes first, because its nodes point to properties that the scanned tree owns.
    view.reset();
    EXPECT_TRUE(g_deleted.empty()) << "the view freed properties it shares";
    scanned.reset();
    EXPECT_EQ(g_deleted.size(), 13u);
    for (const auto& [name, count] : g_deleted) EXPECT_EQ(count, 1) << name;
}

TEST(DeletedFilesTree, AVolumeWithNothingDeletedGivesAnEmptyRoot) {
    g_deleted.clear();
    FileTreeHandle<CFileNode> scanned(CreateFileSystemNode());
    scanned->SetProperties(new CountedProperties("Vol", true, 0));
    Add(Add(scanned.get(), "Docs", true), "a.txt", false);
    FileTreeHandle<CFileSystemNode> view = MakeDeletedFilesView(scanned);
    EXPECT_EQ(view->GetFirstChild(), nullptr);
    // An empty view is still a view: the scanned tree stays with the caller and its three
    // properties are freed with it.
    EXPECT_TRUE(scanned);
    view.reset();
    scanned.reset();
    EXPECT_EQ(g_deleted.size(), 3u);
}

// Without properties on the scanned root no copy can be named: the scanned tree itself is shown, and it moves
// under "Root", so it is freed once, with every property.
TEST(DeletedFilesTree, WhenTheCopyCannotBeMadeTheScannedTreeMovesUnderTheRoot) {
    g_deleted.clear();
    FileTreeHandle<CFileNode> scanned(CreateFileSystemNode());
    Add(scanned.get(), "gone.txt", false, kStateDeleted);
    Add(Add(scanned.get(), "Docs", true), "a.txt", false);
    // Kept as a plain pointer, since the handle is empty after the call and the identity of the
    // moved tree could not be checked otherwise.
    CFileNode* scannedRoot = scanned.get();
    FileTreeHandle<CFileSystemNode> view = MakeDeletedFilesView(scanned);
    EXPECT_FALSE(scanned) << "the view owns the scanned tree now";
    ASSERT_EQ(view->GetFirstChild(), scannedRoot);
    EXPECT_FALSE(view->IsViewRoot()) << "the root owns every property below it";
    // One reset frees it all: gone.txt, Docs and a.txt, each once.
    view.reset();
    EXPECT_EQ(g_deleted.size(), 3u);
    for (const auto& [name, count] : g_deleted) EXPECT_EQ(count, 1) << name;
}

TEST(DeletedFilesTree, ANonSharingTreeFreesEveryPropertyAndASharingRootOnlyItsFirstLevel) {
    g_deleted.clear();
    {
        FileTreeHandle<CFileNode> plain(CreateFileSystemNode());
        plain->SetProperties(new CountedProperties("plain", true, 0));
        Add(Add(plain.get(), "p1", true), "p2", false);
    }
    EXPECT_EQ(g_deleted, (std::map<std::string, int>{{"p1", 1}, {"p2", 1}, {"plain", 1}}));
    g_deleted.clear();
    // Made outside the tree and lent to a node on the second level. It has to outlive the view,
    // and the test deletes it itself at the end.
    auto* shared = new CountedProperties("shared", false, 0);
    {
        FileTreeHandle<CFileSystemNode> view(CreateRootNode());
        MarkSharingRoot(view.get());
        CFileNode* first = Add(view.get(), "first", true);
        CFileNode* deeper = CreateFileNode();
        deeper->ShareProperties(shared);
        first->AddChild(deeper);
        Add(view.get(), "second", false);
    }
    // The root frees the properties of its direct children, first and second. The absence of
    // "shared" shows that it stops above the second level.
    EXPECT_EQ(g_deleted, (std::map<std::string, int>{{"first", 1}, {"second", 1}}));
    delete shared;
}

TEST(DeletedFilesTree, MarkingKeepsTheRestOfTheVolumeDescription) {
    FileTreeHandle<CFileSystemNode> node(CreateRootNode());
    EXPECT_FALSE(node->IsViewRoot());
    uint8_t blob[kVolumeDescriptionSize];
    // Each byte holds its own index, so a byte changed or moved by the marking shows up.
    for (size_t i = 0; i < sizeof blob; ++i) blob[i] = static_cast<uint8_t>(i);
    node->SetVolumeBlob(blob);
    MarkSharingRoot(node.get());
    uint8_t after[kVolumeDescriptionSize];
    node->GetVolumeBlob(after);
    // Marking writes 2 as a little-endian 32-bit number into bytes 4 to 7, over the 4, 5, 6, 7
    // that stood there.
    EXPECT_EQ(std::vector<uint8_t>(after + 4, after + 8), (std::vector<uint8_t>{2, 0, 0, 0}));
    // Puts the four overwritten bytes back, so that the comparison of the whole block then speaks
    // for the bytes around them.
    after[4] = 4, after[5] = 5, after[6] = 6, after[7] = 7;
    EXPECT_EQ(0, std::memcmp(blob, after, sizeof blob));
    EXPECT_STREQ(node->GetProperties()->GetName(), "Root");
    EXPECT_TRUE(node->GetProperties()->IsDirectory());
}

// A real volume: the view of the FAT32 fixture holds exactly the deleted files of its manifest, and the view and
// the scanned tree are freed (under the sanitizers) without a double free or a leak.
TEST(DeletedFilesTree, TheViewOfARealFatVolumeHoldsExactlyItsDeletedFiles) {
    const std::string dir = velta::test::FatFixtureDir("fat32");
    ASSERT_FALSE(dir.empty());
    std::set<std::string> manifest;
    for (const auto& row : velta::test::ReadManifest(dir + "/fat32.manifest")) manifest.insert(row.at(0));
    CImageFileDevice device((dir + "/fat32.img").c_str());
    ASSERT_TRUE(device.IsOpen());
    FileSystemTreeBuild build = BuildFileSystemTree(kFsFat32, &device, nullptr, {});
    ASSERT_TRUE(build.root);
    FileTreeHandle<CFileNode> scanned = std::move(build.root);
    FileTreeHandle<CFileSystemNode> view = MakeDeletedFilesView(scanned);
    ASSERT_TRUE(view->IsViewRoot());
    ASSERT_EQ(view->CountChildren(), 1u);
    std::map<std::string, const IFileProperties*> shown;
    Paths(view->GetFirstChild(), "", shown);
    std::set<std::string> files;
    for (const auto& [path, properties] : shown) {
        // Folders are left out, as the view holds them only to reach their files.
        if (!properties->IsDirectory()) files.insert(path);
    }
    // Equal sets mean that no deleted file is missing and no other file has slipped in.
    EXPECT_EQ(files, manifest);
    FileStatistics s{};
    view->GetStatistics(&s);
    // A set hides a path that is shown twice; the count taken from the tree does not.
    EXPECT_EQ(s.files, manifest.size());
    view.reset();
    scanned.reset();
}

}  // namespace
