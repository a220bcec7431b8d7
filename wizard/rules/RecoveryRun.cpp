// The ticked selection from a tree's totals.
#include "wizard/rules/RecoveryRun.h"

#include "engine/model/CFileNode.h"

TickedSelection TickedFilesOf(const CFileSystemNode* root) {
    TickedSelection out;
    FileStatistics s{};
    if (root == nullptr || !root->GetStatistics(&s)) return out;
    out.files = s.checkedFiles;
    out.bytes = s.checkedSize;
    out.encryptedFiles = s.checkedEncryptedFiles;
    return out;
}

