// What a search hands back to its page: the files found, in the order found. The nodes belong to the tree.
#pragma once

#include <vector>

class CFileNode;

struct SearchFileResult {
    int count = 0;
    std::vector<CFileNode*> files;
};
