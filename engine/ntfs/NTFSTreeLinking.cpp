// Links parsed NTFS records into folders by parent record number, and the root, label and pruning steps that
// every NTFS tree build shares.
#include "NTFSTreeLinking.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "MultiRecordFile.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/FileSystemType.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr int64_t kRootRecord = 5;
// Record numbers below this belong to NTFS's own metadata folders, which never adopt leftovers.
constexpr int64_t kFirstAdoptingRecord = 25;
constexpr size_t kMaxRootLabel = 64;
constexpr int64_t kVolumeRecordOffset = 6;

// Incremented before use, so the first folder after ResetLostFilesCounter is "LostFiles1".
std::atomic<int> g_lostFilesCounter{0};

NTFSNodeRecord* RecordOf(const CFileNode* node) { return static_cast<NTFSNodeRecord*>(node->GetBuilderLink()); }

// Moves ownership of the properties from the record to a new tree node. The null left behind marks
// the record as taken: the linking loops skip such a record, and its destructor then deletes
// nothing. The builder link is what RecordOf later follows back to the record.
CFileNode* TakeOver(NTFSNodeRecord* record) {
    CFileNode* node = CreateFileNode();
    node->SetProperties(record->properties);
    node->SetBuilderLink(record);
    record->properties = nullptr;
    return node;
}

CFileNode* CreateLostFilesNode() {
    char name[32];
    const int n = std::snprintf(name, sizeof name, "LostFiles%d", ++g_lostFilesCounter);
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    p->SetName(name, static_cast<size_t>(n));
    p->SetAttributes(kAttrDirectory);
    p->SetStateFlags(kStateTemp);
    CFileNode* node = CreateFileNode();
    node->SetProperties(p);
    return node;
}

// The topmost node of each leftover's subtree, with path halving, so the test that stops a folder from adopting
// its own ancestor stays cheap even on a volume crafted into one long chain.
class SubtreeTops {
public:
    explicit SubtreeTops(size_t n) : m_top(n) {
        for (size_t i = 0; i < n; ++i) m_top[i] = i;
    }
    size_t Find(size_t i) {
        while (m_top[i] != i) i = m_top[i] = m_top[m_top[i]];
        return i;
    }
    // childTop must itself be a top. Joining an index that already has a link would cut its
    // subtree off from the top recorded before.
    void Join(size_t childTop, size_t under) { m_top[childTop] = Find(under); }

private:
    std::vector<size_t> m_top;
};

}  // namespace

NTFSNodeRecord::~NTFSNodeRecord() { delete properties; }

NTFSTreeBuildContext::NTFSTreeBuildContext() : holder(CreateFileNode()) {}

NTFSTreeBuildContext::~NTFSTreeBuildContext() {
    // This body runs before the records member is destroyed, so the builder links of nodes still
    // under the holder point at live records while the tree is freed.
    if (holder != nullptr) FreeFileTree(holder);
}

void ResetLostFilesCounter() { g_lostFilesCounter = 0; }

// Turns the sector into a cluster, the cluster into its place within the MFT, and that into a
// record number. With 8 sectors per cluster, a partition start of 0 and an MFT run at cluster 100
// for VCN 0, sector 806 leaves remainder 6 and gives record 3. Sector 807 falls in the middle of a
// record and gives -1.
int64_t RecordNumberFromSector(uint32_t sectorsPerCluster, int64_t sector, const MftLocation& location,
                               int64_t partitionStart) {
    if (sectorsPerCluster == 0) return -1;
    const int64_t d = sector - partitionStart;
    if (d < 0) return -1;
    const int64_t vcn = location.GetRuns().LcnToVcn(d / sectorsPerCluster);
    if (vcn < 0) return -1;
    // The product is formed in 128 bits because a large VCN times the cluster size can exceed 64
    // bits.
    const __int128 m = static_cast<__int128>(vcn) * sectorsPerCluster + d % sectorsPerCluster;
    return m % 2 == 0 ? static_cast<int64_t>(m / 2) : -1;
}

CFileNode* LinkNTFSDirectoryTree(NTFSRecordSet& records, IDIRBuildCallback* callback, NTFSTreeBuildContext* context,
                                 const CSearchedPartitionInfo& info) {
    CFileNode* holder = context->holder;
    if (IsCancelledBy(callback)) return holder;
    for (const auto& record : context->records) records.insert(record.get());

    std::deque<CFileNode*> queue;
    bool cancelled = false;
    auto attachChildrenOf = [&](int64_t number, CFileNode* under) {
        // A search key that carries just a parent number. Its properties stay null, so its
        // destructor frees nothing.
        NTFSNodeRecord key;
        key.parent = number;
        auto [it, end] = records.equal_range(&key);
        while (it != end) {
            NTFSNodeRecord* record = *it;
            if (record->properties != nullptr) {
                CFileNode* node = TakeOver(record);
                under->AddChild(node);
                // The flag covers records in use as well as directories, so plain files can be
                // queued too. Children of a node that is not queued stay in the set and are left
                // to LinkByParent.
                if (record->inUseOrDirectory != 0) queue.push_back(node);
            }
            // Erasing before moving on means no record is linked twice, so parent numbers that
            // form a loop cannot keep the walk going. A root record that names itself as parent is
            // attached under the holder here, and its own turn later finds nothing left for number
            // 5. The end iterator stays valid because a multiset erase invalidates just the erased
            // element.
            it = records.erase(it);
            if (callback != nullptr && CancelRequested(callback->Advance(1))) {
                cancelled = true;
                return;
            }
        }
    };

    CFileNode* current = holder;
    int64_t number = kRootRecord;
    while (!cancelled) {
        attachChildrenOf(number, current);
        if (cancelled || queue.empty()) break;
        current = queue.front();
        queue.pop_front();
        const NTFSNodeRecord* record = RecordOf(current);
        number = record->recordNumber != -1 ? record->recordNumber
                                            : (context->mft != nullptr
                                                   ? RecordNumberFromSector(info.sectorsPerCluster, record->recordSector,
                                                                            *context->mft, info.cluster0Sector)
                                                   : -1);
        if (current->IsDirectory() && IsCancelledBy(callback)) break;
    }
    if (CFileNode* lost = LinkByParent(records, callback)) holder->AddChild(lost);
    // Drops pointers only; the records themselves stay owned by the context, and the new nodes
    // still link to them.
    records.clear();
    return holder;
}

CFileNode* LinkByParent(NTFSRecordSet& records, IDIRBuildCallback* callback) {
    if (IsCancelledBy(callback)) return nullptr;
    std::multimap<int64_t, CFileNode*> byParent;
    std::unordered_map<const CFileNode*, size_t> index;
    for (NTFSNodeRecord* record : records) {
        if (record->properties == nullptr) continue;
        CFileNode* node = TakeOver(record);
        // The size is taken before the insertion, so nodes are numbered 0, 1, 2 and so on,
        // matching the slots of SubtreeTops.
        index.emplace(node, index.size());
        byParent.emplace(record->parent, node);
    }
    SubtreeTops tops(index.size());
    for (const auto& [key, dir] : byParent) {
        const int64_t number = RecordOf(dir)->recordNumber;
        if (!dir->IsDirectory() || number < kFirstAdoptingRecord) continue;
        // Finds the nodes that name dir as their parent. When two folders carry the same record
        // number, the first one visited adopts the children and the second finds them already
        // placed.
        auto [it, end] = byParent.equal_range(number);
        for (; it != end; ++it) {
            CFileNode* child = it->second;
            // A node without a parent tops its own subtree: adopting it is only wrong when dir lies inside it.
            const size_t childIndex = index.at(child);
            // Example: folder 40 has parent 30 and folder 30 has parent 40. Folder 40 is visited
            // first and adopts 30. When 30 is visited, the top above it is 40, the very child it
            // would adopt, so 40 stays without a parent and ends up in the lost files folder.
            if (child->GetParent() == nullptr && child != dir && tops.Find(index.at(dir)) != childIndex) {
                dir->AddChild(child);
                tops.Join(childIndex, index.at(dir));
            }
        }
        // Stopping early ends the adoption but not the function: nodes still without a parent are
        // put under the lost files folder below, so they stay reachable and get freed with the
        // tree.
        if (callback != nullptr && CancelRequested(callback->Advance(1))) break;
    }
    std::erase_if(byParent, [](const auto& entry) { return entry.second->GetParent() != nullptr; });
    if (byParent.empty()) return nullptr;
    CFileNode* lost = CreateLostFilesNode();
    for (const auto& entry : byParent) lost->AddChild(entry.second);
    return lost;
}

CFileSystemNode* CreateNTFSRootNode(int64_t partitionStart, uint8_t sectorsPerCluster, int index, const char* label) {
    CFileSystemNode* root = CreateFileSystemNode();
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    char name[32];
    const int n = std::snprintf(name, sizeof name, "%d NTFS", index + 1);
    p->SetName(name, static_cast<size_t>(n));
    p->SetAttributes(kAttrDirectory);
    root->SetProperties(p);
    root->SetGeometry(partitionStart, sectorsPerCluster);
    root->SetFileSystemType(kFsNtfs);
    if (label != nullptr) {
        const size_t length = std::strlen(label);
        // An empty label or one above 64 bytes is left unset, not shortened.
        if (length >= 1 && length <= kMaxRootLabel) CFileSystemNode::SetLabel(root, label);
    }
    return root;
}

bool ReadVolumeLabelAt(IStorageDevice* device, int64_t mftRecordSector, std::string& label) {
    label.clear();
    if (device == nullptr || mftRecordSector < 0) return false;
    uint8_t record[1024];
    if (!device->ReadSectors(record, static_cast<uint64_t>(mftRecordSector + kVolumeRecordOffset), 2)) return false;
    // The return value says that the sectors were read, not that a label was found, so callers
    // must also test label for being empty.
    ReadVolumeLabel(record, label);
    return true;
}

