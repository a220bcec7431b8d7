// The ticked selection from a tree's totals.
#include "wizard/rules/RecoveryRun.h"

#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/CheckedMath.h"

// Turns a tree's ticks into numbers for the recovery. TickedFilesOf copies the root's kept
// statistics without walking the tree, and gives zeros when there is no root or GetStatistics
// fails. BytesOnTarget does walk it, because rounding to blocks has to happen per file and cannot
// be derived from a byte total.
TickedSelection TickedFilesOf(const CFileSystemNode* root) {
    TickedSelection out;
    FileStatistics s{};
    if (root == nullptr || !root->GetStatistics(&s)) return out;
    out.files = s.checkedFiles;
    out.bytes = s.checkedSize;
    out.encryptedFiles = s.checkedEncryptedFiles;
    return out;
}


// Divides before rounding, since adding blockBytes - 1 first could wrap near the top of the range.
// With 4096-byte blocks, 4097 bytes give 1 + 1 blocks, so 8192; 0 bytes stay 0.
uint64_t RoundUpToBlocks(uint64_t bytes, uint64_t blockBytes) {
    if (blockBytes <= 1) return bytes;
    const uint64_t blocks = bytes / blockBytes + (bytes % blockBytes != 0 ? 1 : 0);
    return velta::CheckedMul(blocks, blockBytes).value_or(UINT64_MAX);
}

uint64_t BytesOnTarget(const CFileNode* root, uint64_t blockBytes) {
    if (root == nullptr) return 0;
    // With a block size of 0 or 1 a folder still adds 1 byte, not 0.
    const uint64_t folderBytes = blockBytes > 1 ? blockBytes : 1;
    uint64_t total = 0;
    // Once the sum reaches UINT64_MAX it stays there, so a huge selection reads as too big and not
    // as a small wrapped number.
    const auto add = [&total](uint64_t n) { total = velta::CheckedAdd(total, n).value_or(UINT64_MAX); };
    // An explicit stack keeps deep trees off the call stack. The root's children are pushed, not
    // the root, so the root adds no folder of its own.
    std::vector<const CFileNode*> stack;
    for (const CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
    while (!stack.empty()) {
        const CFileNode* n = stack.back();
        stack.pop_back();
        const IFileProperties* p = n->GetProperties();
        // Skipping an unticked node also skips everything below it, so the walk relies on a folder
        // with ticked content not being kCheckNone itself.
        if (p == nullptr || p->GetCheckState() == kCheckNone) continue;
        if (!p->IsDirectory() && !n->IsFileSystemNode()) {
            // A negative size counts as 0 and so takes no block.
            const int64_t size = p->GetFileSize();
            add(RoundUpToBlocks(size > 0 ? static_cast<uint64_t>(size) : 0, blockBytes));
            continue;
        }
        add(folderBytes);
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
    }
    return total;
}
