// The "Deleted Files" copy: new nodes over the scanned tree's properties, built without recursion.
#include "wizard/rules/DeletedFilesTree.h"

#include <cstdint>
#include <vector>

#include "engine/model/CMyFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/IFileProperties.h"
#include "platform/ByteReader.h"
#include "views/filters/CFileStateFilter.h"

namespace {

// Builds the tree shown for deleted files by making new nodes over properties that still belong to
// the scanned tree. MakeDeletedFilesView creates the root and the folder, BuildDeletedFilesTree
// names and fills the folder, and CopyAcceptedNodes walks the source with its own stack. The
// view-root mark records that properties are shared, so it must be set whenever the copy is used
// and left off when the scanned tree itself moves under the root.
constexpr char kDeletedFilesName[] = "Deleted Files";
constexpr size_t kViewRootMarkOffset = 4;

}  // namespace

CFileSystemNode* CreateRootNode() {
    CFileSystemNode* root = CreateFileSystemNode();
    root->SetProperties(CreateMyFileProperties());
    return root;
}

void MarkSharingRoot(CFileSystemNode* node) {
    if (node == nullptr) return;
    uint8_t blob[kVolumeDescriptionSize];
    node->GetVolumeBlob(blob);
    // The description is read, changed in one 32-bit field at offset 4 and written back, so its
    // other bytes survive.
    velta::ByteWriter(blob, sizeof blob).le32(kViewRootMarkOffset, kVolumeDescriptionViewRoot);
    node->SetVolumeBlob(blob);
}

CFileSystemNode* CreateDeletedFilesRoot() {
    CRAWFileProperties* properties = CreateRAWFileProperties();
    CRawFileInfo none;
    none.startSector = UINT64_MAX;
    if (!CRawFileInfo::FillFileProperties(none, properties)) {
        // No node has taken the properties yet, so they must be freed by hand on this path.
        delete properties;
        return nullptr;
    }
    properties->SetAttributes(kAttrDirectory);
    properties->SetName(kDeletedFilesName);
    CFileSystemNode* node = CreateFileSystemNode();
    node->SetProperties(properties);
    node->SetGeometry(0, 1);
    node->SetFileSystemType(kFsUnknown);
    MarkSharingRoot(node);
    return node;
}

namespace {

void CopyGeometryAndType(const CFileNode* from, CFileSystemNode* to) {
    int64_t cluster0Sector = 0;
    uint32_t sectorsPerCluster = 0;
    from->GetGeometry(&cluster0Sector, &sectorsPerCluster);
    to->SetGeometry(cluster0Sector, sectorsPerCluster);
    to->SetFileSystemType(from->GetFileSystemType());
}

}  // namespace

CFileSystemNode* BuildDeletedFilesTree(CFileNode* scanned, CFileSystemNode* copy, const IFileFilter& filter) {
    if (copy == nullptr || scanned == nullptr || scanned->GetProperties() == nullptr) return nullptr;
    auto* name = dynamic_cast<CRAWFileProperties*>(copy->GetProperties());
    if (name == nullptr) return nullptr;
    // Replaces the "Deleted Files" name given at creation with the scanned root's own name.
    name->SetName(scanned->GetProperties()->GetName());
    if (scanned->IsFileSystemNode()) CFileSystemNode::SetLabel(copy, static_cast<CFileSystemNode*>(scanned)->GetLabel());
    // The result is ignored because a copy without accepted files is still a valid one;
    // MakeDeletedFilesView tests for children itself.
    CopyAcceptedNodes(scanned, copy, filter);
    CopyGeometryAndType(scanned, copy);
    return copy;
}

bool CopyAcceptedNodes(CFileNode* source, CFileNode* target, const IFileFilter& filter) {
    if (source == nullptr || target == nullptr) return false;
    // One frame a folder being copied: its source, its new node, the next child to look at, whether it kept one.
    struct Frame {
        CFileNode* source;
        CFileNode* copy;
        CFileNode* next;
        bool kept;
    };
    std::vector<Frame> stack{{source, target, source->GetFirstChild(), false}};
    while (true) {
        Frame& top = stack.back();
        if (CFileNode* child = top.next) {
            // The frame must move on before the push below, since push_back may reallocate the
            // stack and leave top dangling.
            top.next = child->GetNextSibling();
            IFileProperties* p = child->GetProperties();
            // Having children decides what is a folder here, not the attributes, and the filter is
            // not asked about such a node. A directory without children fails the test below and
            // is dropped.
            if (child->GetFirstChild() != nullptr) {
                CFileNode* folder = CreateFileNode();
                folder->ShareProperties(p);
                stack.push_back({child, folder, child->GetFirstChild(), false});
            } else if ((p == nullptr || (p->GetAttributes() & kAttrDirectory) == 0) && filter.Accept(p)) {
                CFileNode* file = CreateFileNode();
                file->ShareProperties(p);
                top.copy->AddChild(file);
                top.kept = true;
            }
            continue;
        }
        const Frame done = top;
        stack.pop_back();
        // The last frame holds the caller's target, which is neither linked nor deleted here.
        if (stack.empty()) return done.kept;
        if (done.kept) {
            // A folder is linked only once its subtree is finished. For A/B/x with x accepted, x
            // goes into B, then B into A, then A into the target, each marking its parent as kept.
            stack.back().copy->AddChild(done.copy);
            stack.back().kept = true;
        } else {
            // Nothing was linked below this folder, so deleting the one node is enough.
            delete done.copy;
        }
    }
}

FileTreeHandle<CFileSystemNode> MakeDeletedFilesView(FileTreeHandle<CFileNode>& scanned) {
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    if (!scanned) return root;
    const CFileStateFilter filter;
    FileTreeHandle<CFileSystemNode> copy(CreateDeletedFilesRoot());
    const bool filled = copy && BuildDeletedFilesTree(scanned.get(), copy.get(), filter) != nullptr;
    // This has to read the scanned root before the fallback below releases the handle, after which
    // get() would return null.
    CopyGeometryAndType(scanned.get(), root.get());
    if (filled) {
        MarkSharingRoot(root.get());
        // A copy without children stays in its handle and is freed on return, leaving an empty
        // root.
        if (copy->GetFirstChild() != nullptr) root->AddChild(copy.release());
    } else if (scanned->GetFirstChild() != nullptr) {
        root->AddChild(scanned.release());
    }
    // Totals are computed last, when the final children are in place.
    root->RecomputeStatistics();
    return root;
}
