// The found-file tree's nodes, check-state propagation and statistics, all walked with explicit stacks.
#include "CFileNode.h"

#include <cstring>
#include <deque>
#include <vector>

#include "CollectTreeNodes.h"
#include "IFileProperties.h"
#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"

namespace {

// Size of the stored counter block; Save's last field, four bytes at offset 36, ends exactly here.
constexpr size_t kStatisticsBytes = 40;

// Directories and nodes without properties add nothing. Only kCheckFull counts as checked, and a
// file that is both compressed and encrypted is counted under both.
void CountFile(const CFileNode* node, FileStatistics& s) {
    const IFileProperties* p = node->GetProperties();
    if (p == nullptr || p->IsDirectory()) return;
    const uint64_t size = static_cast<uint64_t>(p->GetFileSize());
    const uint16_t attributes = p->GetAttributes();
    const bool checked = p->GetCheckState() == kCheckFull;
    s.files += 1;
    s.totalSize += size;
    if (checked) s.checkedFiles += 1, s.checkedSize += size;
    if ((attributes & kAttrCompressed) != 0) {
        s.compressedFiles += 1;
        if (checked) s.checkedCompressedFiles += 1;
    }
    if ((attributes & kAttrEncrypted) != 0) {
        s.encryptedFiles += 1;
        if (checked) s.checkedEncryptedFiles += 1;
    }
}

// Old counters of a subtree, breadth first; the file-system nodes below the top are collected on the way.
FileStatistics CountSubtree(CFileNode* top, std::vector<CFileNode*>* nestedFileSystems) {
    FileStatistics s{};
    std::deque<CFileNode*> queue{top};
    while (!queue.empty()) {
        CFileNode* n = queue.front();
        queue.pop_front();
        CountFile(n, s);
        // The top is left out, so a caller that needs its counters changed must handle it
        // separately. File-system nodes nested in one another are all collected.
        if (nestedFileSystems != nullptr && n != top && n->IsFileSystemNode()) nestedFileSystems->push_back(n);
        for (CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) queue.push_back(c);
    }
    return s;
}

// Moves a file-system node's checked counters by the change of a subtree whose files all became checked or
// unchecked.
void ApplyCheckChange(FileStatistics& target, const FileStatistics& subtree, bool checking) {
    // Only files not yet checked may be added. For a subtree of 10 files with 4 checked, checking
    // adds 6 and unchecking subtracts 4. The subtree counters must therefore be taken before the
    // check states change.
    if (checking) {
        target.checkedFiles += subtree.files - subtree.checkedFiles;
        target.checkedSize += subtree.totalSize - subtree.checkedSize;
        target.checkedCompressedFiles += subtree.compressedFiles - subtree.checkedCompressedFiles;
        target.checkedEncryptedFiles += subtree.encryptedFiles - subtree.checkedEncryptedFiles;
    } else {
        target.checkedFiles -= subtree.checkedFiles;
        target.checkedSize -= subtree.checkedSize;
        target.checkedCompressedFiles -= subtree.checkedCompressedFiles;
        target.checkedEncryptedFiles -= subtree.checkedEncryptedFiles;
    }
}

}  // namespace

CFileNode::~CFileNode() = default;

// Takes ownership of p and deletes the set owned before. p must not be the set this node already
// owns, since reset would delete it.
void CFileNode::SetProperties(IFileProperties* p) {
    ownedProperties.reset(p);
    properties = p;
}

void CFileNode::SetProperties(std::unique_ptr<IFileProperties> p) { SetProperties(p.release()); }

// The node only borrows p, so p must outlive its use here. A set the node owned before is deleted.
void CFileNode::ShareProperties(IFileProperties* p) {
    ownedProperties.reset();
    properties = p;
}

// Borrowed properties yield a null result, yet the node lets go of them too.
std::unique_ptr<IFileProperties> CFileNode::TakeProperties() {
    properties = nullptr;
    return std::move(ownedProperties);
}

// Both pointers are swapped together, so each node's plain pointer still matches what it owns.
// Parent, sibling and child links stay as they are.
void CFileNode::SwapProperties(CFileNode* other) {
    std::swap(properties, other->properties);
    std::swap(ownedProperties, other->ownedProperties);
}

// The caller owns the node; FreeFileNode or FreeFileTreeNodes deletes it.
CFileNode* CreateFileNode() { return new CFileNode; }

CFileSystemNode::CFileSystemNode() = default;

CFileSystemNode* CreateFileSystemNode() { return new CFileSystemNode; }

bool CFileNode::IsDirectory() const { return properties != nullptr && properties->IsDirectory(); }

// Starts at the parent, so the nearest file-system node above answers from its own fields. Without
// one, both outputs are set to 0 and the result is false. Either pointer may be null.
bool CFileNode::GetGeometry(int64_t* cluster0Sector, uint32_t* sectorsPerCluster) const {
    for (const CFileNode* n = parent; n != nullptr; n = n->parent) {
        if (n->IsFileSystemNode()) return n->GetGeometry(cluster0Sector, sectorsPerCluster);
    }
    if (cluster0Sector != nullptr) *cluster0Sector = 0;
    if (sectorsPerCluster != nullptr) *sectorsPerCluster = 0;
    return false;
}

uint32_t CFileNode::GetFileSystemType() const {
    for (const CFileNode* n = parent; n != nullptr; n = n->parent) {
        if (n->IsFileSystemNode()) return n->GetFileSystemType();
    }
    return kFileSystemTypeUnknown;
}

// The count is not stored, so each call walks the whole child list.
size_t CFileNode::CountChildren() const {
    size_t count = 0;
    for (const CFileNode* c = firstChild; c != nullptr; c = c->nextSibling) ++count;
    return count;
}

// Puts the child in front, at constant cost, so adding A, B, C leaves the order C, B, A. The child
// must not be in another list, because its sibling link is overwritten.
void CFileNode::AddChild(CFileNode* child) {
    child->parent = this;
    child->nextSibling = firstChild;
    firstChild = child;
}

// Keeps the order of the calls but walks to the end of the list each time. Since link points at
// the pointer to change, an empty list needs no case of its own.
void CFileNode::AppendChild(CFileNode* child) {
    CFileNode** link = &firstChild;
    while (*link != nullptr) link = &(*link)->nextSibling;
    child->parent = this;
    child->nextSibling = nullptr;
    *link = child;
}

// Only unlinks: the child keeps its own subtree and is not deleted, so the caller must keep or
// free it. The result is false when child is not a direct child of parent.
bool CFileNode::RemoveChild(CFileNode* parent, CFileNode* child) {
    if (parent == nullptr || child == nullptr) return false;
    for (CFileNode** link = &parent->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
        if (*link == child) {
            *link = child->nextSibling;
            child->parent = nullptr;
            child->nextSibling = nullptr;
            return true;
        }
    }
    return false;
}

bool CFileSystemNode::GetGeometry(int64_t* cluster0Sector, uint32_t* sectorsPerCluster) const {
    if (cluster0Sector != nullptr) *cluster0Sector = m_cluster0Sector;
    if (sectorsPerCluster != nullptr) *sectorsPerCluster = m_sectorsPerCluster;
    return true;
}

void CFileSystemNode::SetGeometry(int64_t cluster0Sector, uint32_t sectorsPerCluster) {
    m_cluster0Sector = cluster0Sector;
    m_sectorsPerCluster = sectorsPerCluster;
}

// out must have room for kVolumeDescriptionSize bytes; the whole block is copied as it is.
bool CFileSystemNode::GetVolumeBlob(void* out) const {
    std::memcpy(out, m_volumeDescription, kVolumeDescriptionSize);
    return true;
}

bool CFileSystemNode::SetVolumeBlob(const void* in) {
    std::memcpy(m_volumeDescription, in, kVolumeDescriptionSize);
    return true;
}

// The marker is the little-endian 32-bit value at byte 4 of the volume description, so
// SetVolumeBlob can change the answer.
bool CFileSystemNode::IsViewRoot() const {
    return velta::ByteReader(m_volumeDescription, kVolumeDescriptionSize).le32(4) == kVolumeDescriptionViewRoot;
}

void CFileSystemNode::SetLabel(CFileSystemNode* node, const char* text) {
    if (node == nullptr) return;
    node->m_label.clear();
    if (text == nullptr) return;
    // strnlen stops at kMaxVolumeLabel, so text needs no terminator if it has that many bytes.
    // Load refuses longer labels, so this limit also keeps saved nodes loadable.
    node->m_label.assign(text, ::strnlen(text, kMaxVolumeLabel));
}

int CFileSystemNode::SetPropertiesMark(CFileNode* node, uint8_t mark) {
    if (node == nullptr || node->GetProperties() == nullptr) return 0;
    return node->GetProperties()->SetMark(mark);
}

bool CFileSystemNode::GetStatistics(FileStatistics* out) const {
    if (out != nullptr) *out = m_statistics;
    return true;
}

// Files below nested file-system nodes are counted here as well. ToggleCheck relies on this when
// it applies one change to every file-system node above.
bool CFileSystemNode::RecomputeStatistics() {
    m_statistics = CountSubtree(this, nullptr);
    return true;
}

// Looks at direct children only, so their states must be settled first. A child without properties
// counts as unchecked: two full children and one such child give kCheckPartial. An empty folder
// gives kCheckNone.
uint8_t FolderCheckState(const CFileNode* folder) {
    size_t all = 0, full = 0, part = 0;
    for (const CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        ++all;
        const uint8_t state = c->GetProperties() != nullptr ? c->GetProperties()->GetCheckState() : kCheckNone;
        if (state == kCheckFull) ++full;
        if (state == kCheckPartial) ++part;
    }
    if (all == 0 || (full == 0 && part == 0)) return kCheckNone;
    return full == all ? kCheckFull : kCheckPartial;
}

bool CFileSystemNode::ToggleCheck(CFileNode* node, bool onlySelf) {
    if (node == nullptr || node->GetProperties() == nullptr) return true;
    // A partly checked node becomes fully checked; only a full one is cleared.
    const uint8_t newState = node->GetProperties()->GetCheckState() == kCheckFull ? kCheckNone : kCheckFull;
    // This path leaves descendants, ancestors and all statistics untouched.
    if (onlySelf) {
        node->GetProperties()->SetCheckState(newState);
        return true;
    }
    const bool checking = newState == kCheckFull;
    // File-system nodes inside the subtree keep their own totals too, so each gets its own delta.
    std::vector<CFileNode*> nested;
    // Must run before the loop that sets the new states, because the change is worked out from the
    // old checked counters.
    const FileStatistics subtree = CountSubtree(node, &nested);
    std::vector<FileStatistics> nestedBefore;
    nestedBefore.reserve(nested.size());
    for (CFileNode* n : nested) nestedBefore.push_back(CountSubtree(n, nullptr));

    std::deque<CFileNode*> queue{node};
    while (!queue.empty()) {
        CFileNode* n = queue.front();
        queue.pop_front();
        if (n->GetProperties() != nullptr) n->GetProperties()->SetCheckState(newState);
        for (CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) queue.push_back(c);
    }
    // nestedBefore runs parallel to nested, so index i names the same node in both. The cast
    // relies on CountSubtree collecting only nodes whose IsFileSystemNode is true.
    for (size_t i = 0; i < nested.size(); ++i) {
        ApplyCheckChange(static_cast<CFileSystemNode*>(nested[i])->m_statistics, nestedBefore[i], checking);
    }
    if (node->IsFileSystemNode()) ApplyCheckChange(static_cast<CFileSystemNode*>(node)->m_statistics, subtree, checking);
    // Goes upwards from the parent, so each FolderCheckState call sees the state just set on the
    // level below. If 4 of the subtree's 10 files were checked before, each file-system node above
    // gains 6 checked files.
    for (CFileNode* a = node->GetParent(); a != nullptr; a = a->GetParent()) {
        if (a->GetProperties() != nullptr) a->GetProperties()->SetCheckState(FolderCheckState(a));
        if (a->IsFileSystemNode()) ApplyCheckChange(static_cast<CFileSystemNode*>(a)->m_statistics, subtree, checking);
    }
    return true;
}

// Derives folder states from the files' states and leaves the statistics alone; a node that is not
// a directory is left as it is.
bool UpdateDirectoryChecks(CFileNode* node) {
    if (node == nullptr) return false;
    if (!node->IsDirectory()) return true;
    // Folders in pre-order; walking them backwards settles every child folder before its parent.
    std::vector<CFileNode*> folders{node};
    // The vector serves as its own work list, growing while it is walked, hence the index instead
    // of iterators, which push_back could invalidate.
    for (size_t i = 0; i < folders.size(); ++i) {
        for (CFileNode* c = folders[i]->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (c->IsDirectory()) folders.push_back(c);
        }
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) (*it)->GetProperties()->SetCheckState(FolderCheckState(*it));
    return true;
}

// The checked counters are not stored: the words at 4, 16, 28 and 36 are written as 0, and Load
// starts them from 0. The volume description is not stored either. Load must read the fields in
// this same order.
bool CFileSystemNode::Save(IRSData* stream) {
    uint8_t raw[kStatisticsBytes];
    velta::ByteWriter w(raw, sizeof raw);
    w.le32(0, m_statistics.files);
    w.le32(4, 0);
    w.le64(8, m_statistics.totalSize);
    w.le64(16, 0);
    w.le32(24, m_statistics.compressedFiles);
    w.le32(28, 0);
    w.le32(32, m_statistics.encryptedFiles);
    w.le32(36, 0);
    stream->Write(raw, sizeof raw);
    rdf::PutI64(stream, m_cluster0Sector);
    rdf::PutU32(stream, m_sectorsPerCluster);
    rdf::PutU32(stream, m_fileSystemType);
    rdf::PutU32(stream, static_cast<uint32_t>(m_label.size()));
    if (!m_label.empty()) stream->Write(m_label.data(), static_cast<uint32_t>(m_label.size()));
    return true;
}

// When the label length is refused, the statistics, geometry and type have already been replaced
// and the label is empty.
bool CFileSystemNode::Load(IRSData* stream) {
    uint8_t raw[kStatisticsBytes];
    stream->Read(raw, sizeof raw);
    velta::ByteReader r(raw, sizeof raw);
    m_statistics = FileStatistics{};
    m_statistics.files = r.le32(0);
    m_statistics.totalSize = r.le64(8);
    m_statistics.compressedFiles = r.le32(24);
    m_statistics.encryptedFiles = r.le32(32);
    m_cluster0Sector = rdf::GetI64(stream);
    m_sectorsPerCluster = rdf::GetU32(stream);
    m_fileSystemType = rdf::GetU32(stream);
    const uint32_t labelLength = rdf::GetU32(stream);
    m_label.clear();
    // The writer never stores more than 40 label bytes.
    if (labelLength > kMaxVolumeLabel) return false;
    // The buffer gets no terminator; assign takes the length explicitly, and the test above keeps
    // the read inside it.
    char label[kMaxVolumeLabel];
    if (labelLength > 0) stream->Read(label, labelLength);
    m_label.assign(label, labelLength);
    std::memset(m_volumeDescription, 0, sizeof m_volumeDescription);
    return true;
}

void FreeFileTree(CFileNode* root) { FreeFileTreeNodes(root); }

void FreeFileTreeNodes(CFileNode* root) {
    if (root == nullptr) return;
    std::vector<CFileNode*> nodes;
    // The nodes are gathered before the first delete, because a deleted node's links can no longer
    // be followed. The root is not unlinked from a parent, so a parent that lives on must drop it
    // first.
    CollectTreeNodes(root, nodes);
    for (CFileNode* n : nodes) delete n;
}

// Deletes this one node without unlinking it or freeing its children.
void FreeFileNode(CFileNode* node) { delete node; }

void PruneEmptyDirectories(CFileNode* root) {
    if (root == nullptr) return;
    std::deque<CFileNode*> queue{root};
    while (!queue.empty()) {
        CFileNode* node = queue.front();
        queue.pop_front();
        // Files and nodes without properties are passed over, and nothing below them is visited.
        if (node->GetProperties() == nullptr || !node->GetProperties()->IsDirectory()) continue;
        if (node->GetFirstChild() != nullptr) {
            for (CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) queue.push_back(c);
        } else if (node->GetParent() != nullptr) {
            // Unlinking comes before the delete, so the parent's list never holds a freed node.
            // The siblings were queued earlier, so no walk over that list is under way. A node
            // without a parent is kept even when empty.
            CFileNode::RemoveChild(node->GetParent(), node);
            FreeFileNode(node);
        }
    }
}
