// An mke2fs -d volume with an unreadable sector in its inode table: the tree loses the inodes on that sector, not
// the whole piece of the table read with it, nor the other inodes of its block.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "Ext2Fixtures.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "support/BadSectorReads.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

namespace {

// The disk sector of an inode, from debugfs's imap.
uint64_t InodeSector(const std::string& image, uint32_t inode, uint32_t blockBytes) {
    std::string out;
    EXPECT_EQ(velta::test::RunShell("debugfs -R 'imap <" + std::to_string(inode) + ">' '" + image + "' 2>/dev/null", &out), 0);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("located at block ([0-9]+), offset 0x([0-9a-f]+)"))) << out;
    return std::stoull(m[1]) * (blockBytes / 512) + std::stoull(m[2], nullptr, 16) / 512;
}

std::map<uint32_t, std::string> PathsByInode(CFileNode* root) {
    std::map<uint32_t, std::string> out;
    for (const auto& [path, found] : ext2test::TreePaths(root)) out[found.props->GetInodeNumber()] = path;
    return out;
}

}  // namespace

TEST(Ext2UnreadableSectors, InodeTableSectorLosesOnlyItsInodes) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "debugfs"}));
    const ext2test::Image image = ext2test::Fixture("ext2", 4096, 256);
    ASSERT_FALSE(image.path.empty()) << image.why;
    const std::vector<uint8_t> bytes = ext2test::ReadImage(image.path);

    MemoryDevice clean(bytes);
    Ext2TreeBuildRequest cleanRequest;
    FileTreeHandle<CFileSystemNode> cleanRoot(RunExt2TreeBuilder(&clean, nullptr, &cleanRequest));
    ASSERT_NE(cleanRoot, nullptr) << cleanRequest.openFailure;
    const std::map<uint32_t, std::string> cleanPaths = PathsByInode(cleanRoot.get());
    uint32_t victim = 0;
    for (const auto& [inode, path] : cleanPaths) {
        if (path == "many/a-rather-long-file-name-to-fill-blocks-100.txt") victim = inode;
    }
    ASSERT_NE(victim, 0u);
    // Two 256-byte inodes share the sector: victim and its neighbour.
    const uint32_t neighbour = victim % 2 == 1 ? victim + 1 : victim - 1;
    const uint64_t bad = InodeSector(image.path, victim, 4096);
    ASSERT_EQ(InodeSector(image.path, neighbour, 4096), bad);

    MemoryDevice device(bytes);
    device.AddBadSectors(bad, 1);
    Ext2TreeBuildRequest request;
    FileTreeHandle<CFileSystemNode> root(RunExt2TreeBuilder(&device, nullptr, &request));
    ASSERT_NE(root, nullptr) << request.openFailure;
    std::set<std::string> expected, got;
    for (const auto& [inode, path] : cleanPaths) {
        if (inode != victim && inode != neighbour) expected.insert(path);
    }
    for (const auto& [inode, path] : PathsByInode(root.get())) got.insert(path);
    EXPECT_EQ(got, expected);
    // The table's piece and its one-sector re-read, then one lookup for each of the two names that point at the
    // inodes on it.
    EXPECT_LE(velta::test::ReadsTouching(device, bad), 4u);
}
