// velta-probe tree SOURCE [--deleted] [--candidate N]: the found-file tree of the volume's own file system (or of a
// deep scan's candidate), one node a line.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProbeCommands.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/ntfs/NTFSTreeLinking.h"

namespace {

std::string StateLetters(uint16_t state) {
    std::string s;
    if (state & kStateDeleted) s += 'D';
    if (state & kStateLost) s += 'L';
    if (state & kStateCrossLink) s += 'X';
    if (state & kStateTemp) s += 'T';
    return s.empty() ? "-" : s;
}

struct Printer {
    bool deletedOnly;

    // Depth first with an explicit stack, so a deep tree cannot exhaust ours.
    void Print(CFileNode* root) {
        struct Frame {
            CFileNode* node;
            std::string path;
        };
        std::vector<Frame> stack;
        std::vector<CFileNode*> children;
        auto push = [&](CFileNode* parent, const std::string& prefix) {
            children.clear();
            for (CFileNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                const IFileProperties* p = (*it)->GetProperties();
                stack.push_back({*it, prefix + (p != nullptr ? std::string(p->NameText()) : "")});
            }
        };
        push(root, "");
        while (!stack.empty()) {
            Frame f = std::move(stack.back());
            stack.pop_back();
            const IFileProperties* p = f.node->GetProperties();
            const bool folder = p != nullptr && p->IsDirectory();
            if (deletedOnly && !HoldsState(f.node)) continue;
            std::printf("%s\t%lld\t%s%s\n", StateLetters(p != nullptr ? p->GetStateFlags() : 0).c_str(),
                        static_cast<long long>(p != nullptr ? p->GetFileSize() : 0), f.path.c_str(), folder ? "/" : "");
            if (f.node->GetFirstChild() != nullptr) push(f.node, f.path + "/");
        }
    }

    // What the deleted-file mode keeps: nodes with a state flag, and the folders that lead to them.
    static bool HoldsState(CFileNode* node) {
        std::vector<CFileNode*> todo{node};
        while (!todo.empty()) {
            CFileNode* n = todo.back();
            todo.pop_back();
            if (n->GetProperties() != nullptr && n->GetProperties()->GetStateFlags() != 0) return true;
            for (CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) todo.push_back(c);
        }
        return false;
    }
};

}  // namespace

void PrintProbeTree(CFileNode* root, bool deletedOnly) { Printer{deletedOnly}.Print(root); }

int CmdTree(int argc, char** argv) {
    bool deletedOnly = false;
    bool bad = false;
    uint64_t candidate = 0;
    const char* source = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--deleted") == 0) {
            deletedOnly = true;
        } else if (ParseProbeCandidate(argc, argv, i, candidate, bad)) {
            if (bad) {
                source = nullptr;
                break;
            }
        } else if (source == nullptr) {
            source = argv[i];
        } else {
            source = nullptr;
            break;
        }
    }
    if (source == nullptr) return ProbeCommandUsage("tree");
    ProbeVolumeTree tree;
    if (!OpenProbeVolumeTree(source, tree, candidate)) {
        ReportProbeDeviceGone(tree.device.get());
        return 1;
    }
    // The tree read before the device went is printed, and the exit status says it is not whole.
    PrintProbeTree(tree.root.get(), deletedOnly);
    if (std::fflush(stdout) != 0) return 1;
    return ReportProbeDeviceGone(tree.device.get()) ? 1 : 0;
}
