// A FAT16 image made by mkfs.fat, mcopy, mdel and mdeltree, read by the engine and browsed: the deleted marks
// where fls lists deleted entries, the state filter, and the category filter over the real tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/fat/FatTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/filters/CFileStateFilter.h"

using namespace velta::test;

namespace {

// Walks up the parents and puts each name in front, so a photo gives "Beach day.jpg" first and
// then "Photos/Beach day.jpg". The top node's own name is left out, which makes the paths
// comparable with those the tools print. A node equal to top gives an empty path.
std::string PathOf(const CFileNode* node, const CFileNode* top) {
    std::string path;
    for (const CFileNode* n = node; n != nullptr && n != top; n = n->GetParent())
        path = std::string(n->GetProperties()->GetName()) + (path.empty() ? "" : "/" + path);
    return path;
}

// Holds the image, its device and the tree built from it for one test. The root owns the nodes,
// while partition and the pointers from Nodes() are borrowed and die with it. Members are
// destroyed in reverse order, so the tree goes before the device it was read from.
struct FatTree {
    // A failed ASSERT only leaves this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void Build() {
        ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy", "mdel", "fls"}));
        dir = FatFixtureDir("fat16");
        ASSERT_FALSE(dir.empty());
        image = dir + "/fat16.img";
        device = std::make_unique<CImageFileDevice>(image.c_str());
        ASSERT_TRUE(device->Open());
        uint8_t boot[512] = {};
        ASSERT_TRUE(device->ReadSectors(boot, 0, 1));
        // The type read from the boot sector selects the evidence passed to the tree builder, so
        // the sector must be read first.
        const uint32_t type = CFATDBR(boot).GetType();
        FileTreeHandle<> built = QuickBuildFATTree(0, FATEvidenceForVolumeType(type), device.get(), nullptr, true);
        ASSERT_NE(built, nullptr);
        ASSERT_TRUE(built->IsFileSystemNode());
        // The pointer is taken before release() empties the handle. The cast relies on the
        // IsFileSystemNode check just above.
        partition = static_cast<CFileSystemNode*>(built.get());
        root.reset(CreateFileSystemNode());
        root->AddChild(built.release());
        // Runs once the partition hangs below the root, so that the totals include it.
        root->RecomputeStatistics();
    }
    // Every node below the partition by its path.
    std::map<std::string, const CFileNode*> Nodes() const {
        // Walks the tree with its own stack instead of recursion. The partition is skipped because
        // its path would be empty. Two nodes with the same path share one entry, and the one
        // visited later wins.
        std::map<std::string, const CFileNode*> out;
        std::vector<const CFileNode*> stack{partition};
        while (!stack.empty()) {
            const CFileNode* n = stack.back();
            stack.pop_back();
            if (n != partition) out[PathOf(n, partition)] = n;
            for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
        }
        return out;
    }
    std::string dir;
    std::string image;
    std::unique_ptr<CImageFileDevice> device;
    FileTreeHandle<CFileSystemNode> root;
    CFileSystemNode* partition = nullptr;
};

// fls -r -p -d: the deleted entries by path, "d" or "r" for folders and files.
std::map<std::string, char> DeletedByFls(const std::string& image) {
    std::string out;
    EXPECT_EQ(RunShell("fls -r -p -d '" + image + "'", &out), 0);
    std::map<std::string, char> deleted;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // "r/r * 12:\tDocs/Small note.txt"
        const size_t tab = line.find('\t');
        // Keeps only lines that have both a path after the tab and the star of a deleted entry.
        if (tab == std::string::npos || line.find(" * ") == std::string::npos) continue;
        const std::string path = line.substr(tab + 1);
        if (path.rfind("$", 0) == 0) continue;  // the tool's own virtual entries
        deleted[path] = line[0] == 'd' ? 'd' : 'r';
    }
    return deleted;
}

TEST(FatBrowser, DeletedMarksWhereFlsListsDeletedEntries) {
    FatTree t;
    ASSERT_NO_FATAL_FAILURE(t.Build());
    const std::map<std::string, char> fls = DeletedByFls(t.image);
    ASSERT_FALSE(fls.empty());
    const auto nodes = t.Nodes();
    std::set<std::string> ours;
    for (const auto& [path, node] : nodes) {
        // The state is a set of bits, so the deleted bit is tested by itself and other flags may
        // be set beside it.
        if ((node->GetProperties()->GetStateFlags() & kStateDeleted) != 0) ours.insert(path);
    }
    std::set<std::string> theirs;
    for (const auto& [path, kind] : fls) theirs.insert(path);
    // Comparing whole sets catches a missing mark as well as one too many.
    EXPECT_EQ(ours, theirs);

    // The tree's shape: every folder fls lists, live or deleted, and no other; the engine leaves out folders with
    // nothing in them.
    std::string all;
    ASSERT_EQ(RunShell("fls -r -p '" + t.image + "'", &all), 0);
    std::set<std::string> flsFolders;
    std::vector<std::string> flsPaths;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.compare(tab + 1, 1, "$") == 0) continue;
        flsPaths.push_back(line.substr(tab + 1));
        if (line.rfind("d/d", 0) == 0) flsFolders.insert(flsPaths.back());
    }
    // Needs the full path list, so it runs after the loop. The added slash keeps a folder such as
    // "Docs" from being saved by an entry in "Docs2".
    std::erase_if(flsFolders, [&](const std::string& folder) {
        return std::none_of(flsPaths.begin(), flsPaths.end(),
                            [&](const std::string& p) { return p.rfind(folder + "/", 0) == 0; });
    });
    // Guards the comparison below against a listing that was parsed into nothing.
    ASSERT_EQ(flsFolders.count("Docs"), 1u);
    std::set<std::string> ourFolders;
    for (const auto& [path, node] : nodes) {
        if (node->IsDirectory()) ourFolders.insert(path);
    }
    EXPECT_EQ(ourFolders, flsFolders);

    // The tree shows the mark on every deleted folder it lists.
    CFileSelectCtrlContainer container;
    container.resize(700, 400);
    container.show();
    container.Tree()->SetRootNode(t.root.get());
    FileTreeModel& model = container.Tree()->Model();
    for (const auto& [path, kind] : fls) {
        if (kind != 'd') continue;
        // at() throws if the engine has no node for the path, since a mismatch in the earlier
        // EXPECT does not stop the test.
        const QModelIndex at = model.LocateNode(nodes.at(path));
        ASSERT_TRUE(at.isValid()) << path;
        EXPECT_EQ(ChooseFolderImage(model.NodeAt(at)), kImageDeleted) << path;
    }
    const char* label = t.partition->GetLabel();
    const std::string name = t.partition->GetProperties()->GetName();
    // The top row shows the name with the label in brackets, or the name alone when the label is
    // null.
    EXPECT_EQ(model.index(0, 0).data().toString().toStdString(),
              label != nullptr ? name + " (" + label + ")" : name);
}

TEST(FatBrowser, TheStateFilterKeepsExactlyTheDeletedFiles) {
    FatTree t;
    ASSERT_NO_FATAL_FAILURE(t.Build());
    std::set<std::string> manifest;
    for (const auto& row : ReadManifest(t.dir + "/fat16.manifest")) manifest.insert(row.at(0));
    // Counted after duplicates have merged, so five different paths are required.
    ASSERT_EQ(manifest.size(), 5u);
    const CFileStateFilter filter;
    std::set<std::string> kept;
    for (const auto& [path, node] : t.Nodes()) {
        // Folders are left out because the manifest is compared with files only.
        if (!node->IsDirectory() && filter.Accept(node->GetProperties())) kept.insert(path);
    }
    EXPECT_EQ(kept, manifest);
    std::set<std::string> live;
    std::string out;
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 mdir -/ -b -i '" + t.image + "' ::/", &out), 0);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Cuts the three characters "::/", so "::/Docs/a.txt" becomes "Docs/a.txt", the form
        // PathOf gives.
        if (line.rfind("::/", 0) == 0) live.insert(line.substr(3));
    }
    // With an empty live set the loop below would pass without checking anything.
    ASSERT_FALSE(live.empty());
    for (const std::string& path : kept) EXPECT_EQ(live.count(path), 0u) << path << " is still on the volume";
}

TEST(FatBrowser, TheCategoryFilterHidesFoldersWithoutAMatch) {
    FatTree t;
    ASSERT_NO_FATAL_FAILURE(t.Build());
    CFileSelectCtrlContainer container;
    container.resize(700, 400);
    container.show();
    CategoryFilter photos{};
    photos.allFiles = photos.audioAll = photos.videoAll = 0;
    photos.photoAll = 1;
    // Tree and list each take the filter separately, and both have it before the root node is set.
    container.Tree()->SetCategoryFilter(photos);
    container.List()->SetCategoryFilter(photos);
    container.Tree()->SetRootNode(t.root.get());
    FileTreeModel& model = container.Tree()->Model();
    const QModelIndex top = model.index(0, 0);
    ASSERT_TRUE(top.isValid());
    std::set<std::string> shown;
    for (int r = 0; r < model.rowCount(top); ++r) shown.insert(model.index(r, 0, top).data().toString().toStdString());
    EXPECT_EQ(shown, std::set<std::string>{"Photos"}) << "only the folder that held the photo";
    const QModelIndex photosAt = model.index(0, 0, top);
    // Making the folder current in the tree is what brings its files into the list.
    container.Tree()->Tree().setCurrentIndex(photosAt);
    ASSERT_EQ(container.List()->ShownNodes().size(), 1u);
    EXPECT_STREQ(container.List()->ShownNodes()[0]->GetProperties()->GetName(), "Beach day.jpg");
    // Children are fetched first, so that zero rows cannot merely mean they were not loaded yet.
    model.fetchMore(photosAt);
    EXPECT_EQ(model.rowCount(photosAt), 0) << "Year 2021 holds no photo";
}

TEST(FatBrowser, SelectAllOnARealFolderMatchesTheStatistics) {
    FatTree t;
    ASSERT_NO_FATAL_FAILURE(t.Build());
    CFileSelectCtrlContainer container;
    container.resize(700, 400);
    container.show();
    container.Tree()->SetRootNode(t.root.get());
    CFileListCtrl* list = container.List();
    // Setting the root is enough to show the partition's files; no folder is selected here.
    ASSERT_EQ(list->ShownFolder(), t.partition);
    ASSERT_FALSE(list->ShownNodes().empty());
    list->CheckAllFiles(true);
    FileStatistics s{};
    ASSERT_TRUE(t.partition->GetStatistics(&s));
    uint32_t files = 0;
    uint64_t bytes = 0;
    for (const CFileNode* n : list->ShownNodes()) {
        files += 1;
        // Sizes are added in 64 bits, like the total they are compared with. Count and size must
        // both agree, so a shown file left unchecked fails even if it is empty.
        bytes += static_cast<uint64_t>(n->GetProperties()->GetFileSize());
    }
    EXPECT_EQ(s.checkedFiles, files);
    EXPECT_EQ(s.checkedSize, bytes);
}

}  // namespace
