// Synthetic found trees for the browser's window tests and the helpers that click their boxes.
#pragma once

#include <QAbstractItemView>
#include <QTest>
#include <string>

#include "TestFileProperties.h"
#include "engine/model/CFileNode.h"

namespace velta::test {

// A partition root named name with an optional volume label, as the scans make them.
inline CFileSystemNode* AddPartition(CFileNode* root, const std::string& name, const char* label = nullptr) {
    CFileSystemNode* p = CreateFileSystemNode();
    p->SetProperties(Folder(name));
    CFileSystemNode::SetLabel(p, label);
    root->AppendChild(p);
    return p;
}

inline CFileNode* AddFolder(CFileNode* parent, const std::string& name, uint16_t state = 0) {
    return AddTestNode(parent, Folder(name, state));
}

inline CFileNode* AddFile(CFileNode* parent, const std::string& name, int64_t size = 10, uint16_t attributes = 0,
                          uint16_t state = 0) {
    auto* p = new TestFileProperties(name, size, attributes);
    p->state = state;
    return AddTestNode(parent, p);
}

inline uint8_t CheckOf(const CFileNode* n) { return n->GetProperties()->GetCheckState(); }

// Brute-force counts of a subtree: files and ticked files, bytes and ticked bytes.
inline FileStatistics CountByHand(const CFileNode* top) {
    FileStatistics s{};
    std::vector<const CFileNode*> stack{top};
    while (!stack.empty()) {
        const CFileNode* n = stack.back();
        stack.pop_back();
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
        const IFileProperties* p = n->GetProperties();
        if (p == nullptr || p->IsDirectory()) continue;
        s.files += 1;
        s.totalSize += static_cast<uint64_t>(p->GetFileSize());
        if (p->GetCheckState() == kCheckFull) s.checkedFiles += 1, s.checkedSize += static_cast<uint64_t>(p->GetFileSize());
    }
    return s;
}

// A partition C (DATA) holding the folders zeta, Alpha (deleted) and mid (with mid/deep), and files in each.
struct TreeFixture {
    TreeFixture() {
        root.reset(CreateFileSystemNode());
        c = AddPartition(root.get(), "C", "DATA");
        zeta = AddFolder(c, "zeta");
        AddFile(zeta, "song.mp3");
        alpha = AddFolder(c, "Alpha", kStateDeleted);
        AddFile(alpha, "notes.txt");
        mid = AddFolder(c, "mid");
        AddFile(AddFolder(mid, "deep"), "pic.jpg", 100);
        AddFile(mid, "a.txt", 5);
        AddFile(c, "top.txt", 7);
        c->RecomputeStatistics();
    }
    FileTreeHandle<CFileSystemNode> root;
    CFileSystemNode* c;
    CFileNode* zeta;
    CFileNode* alpha;
    CFileNode* mid;
};

}  // namespace velta::test
