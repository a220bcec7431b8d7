// Ext2/Ext3 fixture images for the tests: built by tests/fixtures/make-ext2-image.sh, read into memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFileNode;
class CExt2FileProperties;

namespace ext2test {

struct Image {
    std::string path;
    std::string why;  // when path is empty
    uint32_t blockBytes = 0;
};

// KIND (ext2 or ext3), block and inode sizes; "triple" adds the 66 MiB file.
Image Fixture(const std::string& kind, uint32_t blockBytes, uint32_t inodeBytes, bool triple = false);

struct ManifestRow {
    std::string path;
    uint64_t size = 0;
    std::string sha256;
    uint32_t inode = 0;
    std::string state;  // live, rm or kill
};
std::vector<ManifestRow> Manifest(const Image& image);
// inode → {logical block → physical block} from debugfs bmap.
std::map<uint32_t, std::map<uint32_t, uint64_t>> BlockMapOracle(const Image& image);
struct FlsName {
    std::string path;
    bool deleted = false;
};
// What fls -r -p lists by inode number (live and deleted names, its virtual folders left out).
std::map<uint32_t, std::vector<FlsName>> FlsInodes(const std::string& image);

struct Found {
    CFileNode* node = nullptr;
    CExt2FileProperties* props = nullptr;
};
// Every node below root by its path ("sub/big.bin"); folders too.
std::map<std::string, Found> TreePaths(CFileNode* root);

std::vector<uint8_t> ReadImage(const std::string& path);

// A small image of the given size made by mke2fs with options, holding sub/f.bin of 3000 random bytes.
std::vector<uint8_t> Mke2fs(const std::string& name, const std::string& options, const std::string& size);

}  // namespace ext2test
