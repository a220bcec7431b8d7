// Builds and reads the Ext2/Ext3 fixture images and the oracles that come with them.
#include "Ext2Fixtures.h"

#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace ext2test {

// Supplies the images the Ext2 tests run on and the independent answers they are checked against.
// Fixture gets an image from a script through a cache; Manifest and BlockMapOracle then read the
// .manifest and .bmap files beside it, so they need an Image whose path is not empty. FlsInodes
// asks the fls tool, TreePaths flattens a built tree into a map by path, and Mke2fs makes a small
// image on the spot.
Image Fixture(const std::string& kind, uint32_t blockBytes, uint32_t inodeBytes, bool triple) {
    Image image;
    image.blockBytes = blockBytes;
    const std::string args = kind + " " + std::to_string(blockBytes) + " " + std::to_string(inodeBytes) +
                             (triple ? " triple" : "");
    // The name carries each argument that shapes the image, so variants do not share a file:
    // ext2-1024-128-triple.img against ext2-1024-128.img.
    const std::string name = kind + "-" + std::to_string(blockBytes) + "-" + std::to_string(inodeBytes) +
                             (triple ? "-triple" : "") + ".img";
    image.path = velta::test::CachedFixture("make-ext2-image.sh", args, name, image.why);
    return image;
}

std::vector<ManifestRow> Manifest(const Image& image) {
    std::vector<ManifestRow> rows;
    for (const auto& f : velta::test::ReadManifest(image.path + ".manifest")) {
        if (f.size() != 5) continue;
        rows.push_back({f[0], std::stoull(f[1]), f[2], static_cast<uint32_t>(std::stoul(f[3])), f[4]});
    }
    return rows;
}

std::map<uint32_t, std::map<uint32_t, uint64_t>> BlockMapOracle(const Image& image) {
    std::map<uint32_t, std::map<uint32_t, uint64_t>> map;
    for (const auto& f : velta::test::ReadManifest(image.path + ".bmap")) {
        if (f.size() != 3) continue;
        map[static_cast<uint32_t>(std::stoul(f[0]))][static_cast<uint32_t>(std::stoul(f[1]))] = std::stoull(f[2]);
    }
    return map;
}

std::map<uint32_t, std::vector<FlsName>> FlsInodes(const std::string& image) {
    std::string out;
    velta::test::RunShell("fls -r -p '" + image + "'", &out);
    std::map<uint32_t, std::vector<FlsName>> inodes;
    // Matches lines such as "r/r * 12(realloc):<tab>sub/a.txt": group 1 is the star of a deleted
    // name, 2 the inode number, 4 the path.
    const std::regex line(R"(^[-a-zA-Z]/[-a-zA-Z] (\* )?(\d+)(\(realloc\))?:\t(.*)$)");
    std::istringstream in(out);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (!std::regex_match(text, m, line) || m[4].str().rfind("$Orphan", 0) == 0) continue;
        // One inode can collect several names, for example hard links, or a deleted name whose
        // inode a live file has taken over.
        inodes[static_cast<uint32_t>(std::stoul(m[2]))].push_back({m[4], m[1].matched});
    }
    return inodes;
}

std::map<std::string, Found> TreePaths(CFileNode* root) {
    std::map<std::string, Found> paths;
    std::vector<std::pair<CFileNode*, std::string>> todo;
    for (CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) todo.emplace_back(c, "");
    while (!todo.empty()) {
        auto [node, prefix] = todo.back();
        todo.pop_back();
        auto* props = dynamic_cast<CExt2FileProperties*>(node->GetProperties());
        const std::string path = prefix + node->GetProperties()->GetName();
        // Paths are the keys, so of two nodes with the same path the one visited later replaces
        // the other.
        paths[path] = {node, props};
        for (CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) todo.emplace_back(c, path + "/");
    }
    return paths;
}

std::vector<uint8_t> ReadImage(const std::string& path) {
    const std::string bytes = velta::test::ReadFileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Mke2fs(const std::string& name, const std::string& options, const std::string& size) {
    const std::string dir = velta::test::ScratchDir("ext2-" + name);
    const std::string img = dir + "/img";
    const std::string src = dir + "/src";
    velta::test::RunShell("mkdir -p '" + src + "/sub' && head -c 3000 /dev/urandom > '" + src + "/sub/f.bin'");
    // Options go into the shell text unquoted, so a label with a blank must bring its own quotes.
    // EXPECT is used because ASSERT cannot return from a function with a value.
    EXPECT_EQ(velta::test::RunShell("truncate -s " + size + " '" + img + "' && E2FSPROGS_FAKE_TIME=1600000000 mke2fs -q -F " +
                                    options + " -d '" + src + "' '" + img + "' >/dev/null 2>&1"),
              0);
    return ReadImage(img);
}

}  // namespace ext2test
