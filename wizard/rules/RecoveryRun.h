// What the file page's Recover works from: the ticked files of the shown tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileNode;
class CFileSystemNode;

struct TickedSelection {
    uint32_t files = 0;
    uint64_t bytes = 0;           // what the target must have room for
    uint32_t encryptedFiles = 0;
};

// From the root's kept totals; nothing is ticked without a root.
TickedSelection TickedFilesOf(const CFileSystemNode* root);

// bytes rounded up to whole blocks of blockBytes (0 or 1: bytes as they are); saturates instead of wrapping.
uint64_t RoundUpToBlocks(uint64_t bytes, uint64_t blockBytes);

// What the ticked files under root take on a target of that block size: each file rounded up to whole blocks,
// and a block for each folder the recovery makes (a dated folder for each ticked partition, one for each ticked
// folder below).
uint64_t BytesOnTarget(const CFileNode* root, uint64_t blockBytes);
