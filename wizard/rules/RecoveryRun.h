// What the file page's Recover works from: the ticked files of the shown tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileSystemNode;

struct TickedSelection {
    uint32_t files = 0;
    uint64_t bytes = 0;           // what the target must have room for
    uint32_t encryptedFiles = 0;
};

// From the root's kept totals; nothing is ticked without a root.
TickedSelection TickedFilesOf(const CFileSystemNode* root);
