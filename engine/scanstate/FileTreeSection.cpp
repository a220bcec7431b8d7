// Saves a found-file tree breadth first into its scan-state section and builds it again from there.
#include <deque>
#include <memory>

#include "ScanStateSections.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IFileProperties.h"
#include "platform/Log.h"

namespace {

// Stores a tree as a flat run of records: the root first, then for each queued directory its
// children's records closed by an end marker. No parent links are written. The loader rebuilds the
// same queue in the same order, so the next group of children always belongs to the node at its
// front. Writer and loader must therefore agree on which nodes are queued, and any change to the
// order or to the IsDirectory test has to be made in both.
constexpr int kFirstPosition = 40;
constexpr int kPositionSpan = 50;
constexpr int kEarlyPositions = 44;

// Moves the bar from 40 to 90 as nodes are taken from the queue.
class TreeProgress {
public:
    explicit TreeProgress(IDIRBuildCallback* callback) : m_callback(callback) {}

    void Taking(size_t waiting) {
        ++m_taken;
        // The first five nodes move the bar one step each, to 45. After that the share of nodes
        // taken decides: 6 taken with 4 waiting gives 40 + 300 / 10 = 70. The count waiting still
        // includes the node being taken, so the value stays below 90.
        const int value = m_position <= kEarlyPositions
                              ? m_position + 1
                              : kFirstPosition + static_cast<int>(kPositionSpan * m_taken / (waiting + m_taken));
        // Newly queued directories can lower the computed share, so the bar is only ever moved
        // forward.
        if (value > m_position) {
            m_position = value;
            if (m_callback != nullptr) m_callback->SetPos(value);
        }
    }
    // The tree is written or read whole, so a cancel is not acted on.
    void Poll() {
        if (m_callback != nullptr) m_callback->IsCancelled();
    }

private:
    IDIRBuildCallback* m_callback;
    int m_position = kFirstPosition;
    uint64_t m_taken = 0;
};

void WriteTree(IRSData* stream, CFileSystemNode* root, IDIRBuildCallback* callback) {
    rdf::PutU32(stream, kTreeMarkerFileSystemNode);
    root->Save(stream);
    SaveFileProperties(stream, root->GetProperties());
    TreeProgress progress(callback);
    std::deque<CFileNode*> queue{root};
    while (!queue.empty()) {
        progress.Taking(queue.size());
        CFileNode* node = queue.front();
        queue.pop_front();
        // A child that is skipped is not queued either, so its whole subtree is left out.
        for (CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            // A node still without properties has no record to store.
            if (child->GetProperties() == nullptr) continue;
            rdf::PutU32(stream, child->IsFileSystemNode() ? kTreeMarkerFileSystemNode : kTreeMarkerFileNode);
            child->Save(stream);
            SaveFileProperties(stream, child->GetProperties());
            // Must match the loader's test on the loaded node. A node queued on one side only
            // would shift every later group to the wrong parent.
            if (child->IsDirectory()) queue.push_back(child);
            progress.Poll();
        }
        // Written for an empty directory too, because the loader reads up to one end marker for
        // each queued node.
        rdf::PutU32(stream, kTreeMarkerEnd);
    }
}

// Reads one node record and its properties; null (with nothing left allocated) when either fails.
CFileNode* ReadNode(IRSData* stream, uint32_t marker, CFileNode*& pending) {
    // The node is parked in the caller's pending pointer until it is complete. If loading fails or
    // throws, it stays there for the caller to free; on success pending is cleared and ownership
    // passes through the return value.
    pending = marker == kTreeMarkerFileSystemNode ? static_cast<CFileNode*>(CreateFileSystemNode()) : CreateFileNode();
    if (!pending->Load(stream)) return nullptr;
    pending->SetProperties(LoadFileProperties(stream));
    if (pending->GetProperties() == nullptr) return nullptr;
    CFileNode* node = pending;
    pending = nullptr;
    return node;
}

}  // namespace

bool SaveFileTree(IRSData* stream, CFileSystemNode* root, IDIRBuildCallback* progress) {
    if (stream == nullptr || root == nullptr || root->GetProperties() == nullptr) return false;
    try {
        stream->OpenSection(&kFileTreeSection);
        WriteTree(stream, root, progress);
        stream->CloseSection();
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        throw;
    }
    return true;
}

// Returns null when a marker or record is not usable and rethrows stream exceptions; either way
// the partly built tree is dropped.
FileTreeHandle<CFileSystemNode> LoadFileTree(IRSData* stream, IDIRBuildCallback* callback) {
    if (stream == nullptr) return nullptr;
    FileTreeHandle<CFileSystemNode> root;
    CFileNode* pending = nullptr;
    // Any record that fails leaves the stream out of step, so the whole tree is given up.
    auto giveUp = [&] {
        FreeFileNode(pending);
        pending = nullptr;
        root.reset();
    };
    try {
        stream->OpenSection(&kFileTreeSection);
        if (rdf::GetU32(stream) != kTreeMarkerFileSystemNode) {
            stream->CloseSection();
            return nullptr;
        }
        CFileNode* top = ReadNode(stream, kTreeMarkerFileSystemNode, pending);
        if (top == nullptr) {
            giveUp();
            stream->CloseSection();
            return nullptr;
        }
        // The downcast holds because ReadNode creates a file system node for this marker.
        root.reset(static_cast<CFileSystemNode*>(top));
        TreeProgress progress(callback);
        // The queue only borrows its nodes; root owns them through the tree.
        std::deque<CFileNode*> queue{root.get()};
        while (!queue.empty()) {
            progress.Taking(queue.size());
            CFileNode* node = queue.front();
            queue.pop_front();
            for (;;) {
                const uint32_t marker = rdf::GetU32(stream);
                if (marker == kTreeMarkerEnd) break;
                CFileNode* child = nullptr;
                // An unknown marker leaves child null and so ends the load just as a failed record
                // does.
                if (marker == kTreeMarkerFileNode || marker == kTreeMarkerFileSystemNode) child = ReadNode(stream, marker, pending);
                if (child == nullptr) {
                    giveUp();
                    stream->CloseSection();
                    return nullptr;
                }
                // Attached before anything else can throw, so that giving up root also covers this
                // child.
                node->AddChild(child);
                if (child->IsDirectory()) queue.push_back(child);
                progress.Poll();
            }
        }
        stream->CloseSection();
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        giveUp();
        throw;
    }
    return root;
}
