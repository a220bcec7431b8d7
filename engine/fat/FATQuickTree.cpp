// Builds the deleted-file tree of a FAT or exFAT volume: boot sector (or its backup), table, then every directory
// reachable from the root, breadth first.
#include "FATQuickTree.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "CFATDBR.h"
#include "FATDirEntry.h"
#include "FATEntrySet.h"
#include "FATRunLists.h"
#include "FATTable.h"
#include "FatFormat.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/CollectTreeNodes.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/SectorSalvage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Result.h"

using namespace fatfmt;

namespace {

// Holds one directory piece of up to 64 KB behind the bytes carried over from the piece before.
// The extra 1024 bytes have to exceed kMaxCarry, because Read writes the new sectors at m_buffer +
// m_carry.
constexpr uint32_t kBufferBytes = 64 * 1024 + 1024;
// Longest unfinished entry set kept between two reads. A FAT long name takes at most 20 entries
// plus the short one, and an exFAT set accepted here at most 2 + 17 = 19 entries of 32 bytes, 608
// bytes, so real sets fit.
constexpr uint32_t kMaxCarry = 1023;
constexpr uint32_t kFatChainEnd = 0x0FFFFFF8;
constexpr uint32_t kExFatChainEnd = 0xFFFFFFF8;
// 25 * 4 GiB = 100 GiB; ParseExFATEntries drops an entry set that states a larger size.
constexpr int64_t kMaxExFatFileSize = 25ll << 32;

// These wrappers let the build run without a callback: a null cb gives 0.
int Begin(IDIRBuildCallback* cb, const char* text, int total) { return cb ? cb->BeginStep(text, total) : 0; }
int Advance(IDIRBuildCallback* cb, int n) { return cb ? cb->Advance(n) : 0; }
int SetPos(IDIRBuildCallback* cb, int p) { return cb ? cb->SetPos(p) : 0; }
int End(IDIRBuildCallback* cb) { return cb ? cb->EndStep() : 0; }

// The cast is unchecked, so the node must carry FAT properties. The result is null for a null node
// and for a node without properties.
CFATFileProperties* FatProps(const CFileNode* node) {
    return node ? static_cast<CFATFileProperties*>(node->GetProperties()) : nullptr;
}

bool IsDeleted(const CFATFileProperties* p) { return (p->GetStateFlags() & kStateDeleted) != 0; }


// Whether node lies at or below ancestor, walking up the parent links (bounded by the tree's own depth).
bool IsAtOrBelow(const CFileNode* node, const CFileNode* ancestor) {
    // The test starts with node itself, so a node counts as lying below itself. The walk ends at
    // the root, whose parent is null.
    for (const CFileNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

// Puts a found directory in the tree, or settles which of two entries naming the same cluster stays.
void PlaceDirectory(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, CFileNode* parent, bool strict) {
    // Takes over node: on return it is either linked under parent and queued, or freed, so the
    // caller must not touch it or its properties again. nodesByCluster holds one directory per
    // first cluster, and that is how a second entry for the same cluster is noticed.
    CFATFileProperties* props = FatProps(node);
    const uint32_t cluster = props->GetFirstCluster();
    DebugTrace("Find directory: %s at cluster :%x, parent :%x", props->GetName(), cluster, props->GetParentCluster());
    auto found = c->nodesByCluster.find(cluster);
    if (found == c->nodesByCluster.end()) {
        c->nodesByCluster[cluster] = node;
        queue.push_back(node);
        parent->AddChild(node);
        return;
    }
    CFileNode* existing = found->second;
    CFATFileProperties* old = FatProps(existing);
    // A tie counts for the directory already in the tree, so of two equal entries the one found
    // first stays.
    if (CompareDuplicateDirectories(props, old) >= 0) {
        DebugTrace("Discard a directory named %s, cur:%x, parent:%x", props->GetName(), cluster,
                   props->GetParentCluster());
        FreeFileNode(node);
        return;
    }
    if (strict) {
        // The new properties are about to move into the existing node, which keeps its place in
        // the tree, so they must name that node's parent cluster. The map and the queue need no
        // change here because they still point to the same node.
        props->SetParentCluster(old->GetParentCluster());
        DebugTrace("Discard a directory named %s, cur: %x, parent:%x", old->GetName(), old->GetFirstCluster(),
                   old->GetParentCluster());
        // The kept node takes the newer entry; the older one goes with the spare node.
        existing->SwapProperties(node);
        FreeFileNode(node);
        return;
    }
    // Moving the old folder's children under a node placed inside that old folder would make a cycle cut off
    // from the root (cluster reuse or damage): such an entry is dropped.
    if (IsAtOrBelow(parent, existing)) {
        DebugTrace("Discard a directory named %s, cur:%x, parent:%x", props->GetName(), cluster,
                   props->GetParentCluster());
        FreeFileNode(node);
        return;
    }
    // The replaced node is unlinked first, then its children move over one at a time. Each child
    // has to leave the old node before it is added to the new one; the loop ends when the old node
    // has no first child left.
    if (existing->GetParent() != nullptr) CFileNode::RemoveChild(existing->GetParent(), existing);
    while (CFileNode* child = existing->GetFirstChild()) {
        CFileNode::RemoveChild(existing, child);
        node->AddChild(child);
    }
    // The map and the queue must let go of the old node before it is freed, or a later lookup or
    // queue step would use a dead pointer. If node inherited children above, BuildTreeFromRoot
    // will skip reading its clusters when its turn comes.
    found->second = node;
    queue.erase(std::remove(queue.begin(), queue.end(), existing), queue.end());
    DebugTrace("Discard a directory named %s, cur: %x, parent:%x", old->GetName(), old->GetFirstCluster(),
               old->GetParentCluster());
    FreeFileNode(existing);
    queue.push_back(node);
    parent->AddChild(node);
}

// Stores the run list and links the file; false drops it.
bool PlaceFile(CFileNode* node, CFileNode* parent, CFATDataRunList* list) {
    // On false the node is still unlinked and belongs to the caller, which frees it.
    CFATFileProperties* props = FatProps(node);
    if (list == nullptr || !props->TakeRunList(list)) {
        DebugTrace("Failed build Datarun list!");
        return false;
    }
    parent->AddChild(node);
    return true;
}

// Takes ownership of props in both cases: the node holds them on success, and they are deleted
// when no node can be made. Callers therefore just return or go on when they get null.
CFileNode* NewNode(CFATFileProperties* props) {
    CFileNode* node = CreateFileNode();
    if (node == nullptr) {
        delete props;
        return nullptr;
    }
    node->SetProperties(props);
    return node;
}

// One short entry that passed the directory checks, with the long-name entries before it (set, setLength): its
// node goes under parent when the entry holds up. A deleted entry must show where its data starts; a file needs
// its run list.
void AddFATEntry(FATDirectoryQueue& queue, FATBuildContext* c, const uint8_t* set, uint32_t setLength,
                 const FATDirEntry& e, uint32_t cluster, CFileNode* parent, uint32_t parentCluster, bool parentDeleted,
                 bool strict) {
    CFATFileProperties* props = ParseFATEntrySet(set, setLength);
    if (props == nullptr) return;
    // A child of a deleted directory counts as deleted even if its own entry is not marked, so it
    // must pass the same checks below as an entry that was itself deleted. The flag has to be set
    // before IsDeleted is asked.
    if (parentDeleted) props->SetStateFlags(kStateDeleted);
    props->SetParentCluster(parentCluster);
    props->SetFirstCluster(cluster);
    CFileNode* node = NewNode(props);
    if (node == nullptr) return;
    const bool deleted = IsDeleted(props);
    if (e.IsDirectory()) {
        if (c->Type() == CFATDBR::kTypeFAT32 && cluster > 2 && deleted &&
            !FindDirectoryStartCluster(c, cluster, 0, props)) {
            FreeFileNode(node);
            return;
        }
        PlaceDirectory(queue, c, node, parent, strict);
        return;
    }
    if (deleted) {
        const bool found = c->Type() == CFATDBR::kTypeFAT32
                               ? FindFileStartCluster(c, props->GetName(), props->GetNameLength(), cluster, 0, props)
                               : CheckDeletedFATFileHeader(c, props->GetName(), props->GetNameLength(), cluster, 0,
                                                           props);
        if (!found) {
            FreeFileNode(node);
            return;
        }
    }
    DebugTrace("Found a File %s!", props->GetName());
    // The start cluster is read back from props instead of taken from the cluster argument,
    // because the searches above receive props and what they leave there is what counts.
    if (!PlaceFile(node, parent, BuildFATDataRunList(c, props->GetFirstCluster(), props->GetFileSize(), deleted)))
        FreeFileNode(node);
}

// Returns how far the buffer was used up: length when nothing is left over, the offset of an
// unfinished long-name run at the end, or kDirectoryEnded. Parse keeps the bytes from that offset
// for the next read. With 65536 bytes whose last two entries are long-name pieces, the result is
// 65472 and 64 bytes are carried.
uint32_t ParseFATEntries(FATDirectoryQueue& queue, FATBuildContext* c, const uint8_t* buffer, uint32_t length,
                         CFileNode* parent, bool strict, bool listAll) {
    const CFATFileProperties* parentProps = FatProps(parent);
    const bool parentDeleted = IsDeleted(parentProps);
    const uint32_t parentCluster = parentProps->GetFirstCluster();
    bool pending = false;
    uint32_t pendingStart = 0;
    int dotNames = 0;
    for (uint32_t offset = 0; offset + kEntryBytes <= length; offset += kEntryBytes) {
        const uint8_t* bytes = buffer + offset;
        FATDirEntry e(bytes);
        if (!e.IsValidEntry(false)) {
            // Long-name pieces before an invalid entry must not be joined to a short entry after
            // it. A strict scan stops here and reports the buffer as used up; otherwise the scan
            // goes on, since entries may still follow.
            pending = false;
            if (strict) return length;
            continue;
        }
        if (e.IsLongNameEntry()) {
            // The first piece of a run fixes its start; later pieces leave it alone, so the whole
            // run is handed over with its short entry. Pieces at offsets 64 and 96 with the short
            // entry at 128 give a set from 64 with 128 + 32 - 64 = 96 bytes.
            if (!pending) pending = true, pendingStart = offset;
            continue;
        }
        const uint32_t setStart = pending ? pendingStart : offset;
        pending = false;
        if (e.IsVolumeLabel()) {
            if (!strict && c->rootNode != nullptr) {
                std::string label;
                e.FormatShortName(label, true);
                CFileSystemNode::SetLabel(c->rootNode, label.c_str());
            }
            continue;
        }
        if (bytes[0] == '.') {
            // A directory has two dot entries at its start. A third name beginning with a dot in
            // the same buffer is taken as the start of another directory, so parsing ends there.
            if (dotNames >= 2) return kDirectoryEnded;
            ++dotNames;
            continue;
        }
        // Unless everything is to be listed, live files in live directories are left out. Live
        // directories are kept because deleted files may lie below them.
        if (!listAll && !parentDeleted && !e.IsDirectory() && !e.IsDeleted()) continue;
        const uint32_t cluster = e.GetFirstCluster();
        if (cluster > 2 && c->layout.IsClusterPastPartition(cluster)) {
            if (strict) return length;
            continue;
        }
        // An entry that names its own parent's cluster would make the directory its own child. The
        // root node has first cluster 0, so in the root this also skips entries with cluster 0,
        // such as empty files.
        if (cluster == parentCluster) continue;
        AddFATEntry(queue, c, buffer + setStart, offset + kEntryBytes - setStart, e, cluster, parent, parentCluster,
                    parentDeleted, strict);
    }
    // The short entry of this run may stand at the start of the next piece, so the offset is
    // handed back and the run is parsed again once more bytes follow it.
    if (pending) {
        ReleaseTrace("Unporcessed long file name directory entry at %d", static_cast<int>(pendingStart));
        return pendingStart;
    }
    return length;
}

// A set is a File entry, a Stream Extension and n name entries, in that order. The return value
// works as in ParseFATEntries: an offset below length marks a set cut off by the end of the
// buffer. The loop advances by one entry and not by one set, so the secondary entries of a
// finished set come round again and are passed over because they are not File entries.
uint32_t ParseExFATEntries(FATDirectoryQueue& queue, FATBuildContext* c, const uint8_t* buffer, uint32_t length,
                           CFileNode* parent, bool strict, bool listAll) {
    const CFATFileProperties* parentProps = FatProps(parent);
    const bool parentDeleted = IsDeleted(parentProps);
    const uint32_t parentCluster = parentProps->GetFirstCluster();
    for (uint32_t offset = 0; offset + kEntryBytes <= length; offset += kEntryBytes) {
        ExFATDirEntry e;
        if (!e.Assign(buffer + offset)) {
            if (strict) return length;
            continue;
        }
        if (e.IsVolumeLabel()) {
            std::string label;
            if (!strict && c->rootNode != nullptr && e.GetLabel(label))
                CFileSystemNode::SetLabel(c->rootNode, label.c_str());
            continue;
        }
        const bool deletedSet = e.IsDeletedFile();
        if (!e.IsFile() && !deletedSet) continue;
        if (!deletedSet && !listAll && !parentDeleted && !e.IsDirectory()) continue;
        const uint32_t n = e.GetNameEntryCount();
        // Each name entry holds 15 characters, so 17 of them cover the 255-character limit of
        // exFAT. Bounding n here also keeps the set size computed below small.
        if (!e.AreTimesValid() || n < 1 || n > 17) continue;
        // The Stream Extension lies beyond the buffer, so the File entry is handed back to be
        // parsed again with the next piece.
        if (offset + 2 * kEntryBytes > length) return offset;
        ExFATDirEntry stream;
        stream.Assign(buffer + offset + kEntryBytes);
        // Deleting a set changes the type of its secondary entries as well, so a deleted File
        // entry has to be followed by a deleted stream, and a live one by a live stream. The name
        // entries are held to the same rule below.
        if ((deletedSet ? !stream.IsDeletedStreamExtension() : !stream.IsStreamExtension()) ||
            !stream.HasDataCluster())
            continue;
        const uint32_t cluster = stream.GetFirstCluster();
        if (c->layout.TotalSectors() < (1ull << 32) && c->layout.IsClusterPastPartition(cluster)) {
            if (strict) return length;
            continue;
        }
        if (cluster == parentCluster) continue;
        // For n = 2 this is (2 + 2) * 32 = 128 bytes. A set that crosses the end of the buffer is
        // returned whole, from its File entry on, so nothing of it has been added to the tree yet
        // when it is parsed again.
        const uint64_t setBytes = (2ull + n) * kEntryBytes;
        if (offset + setBytes > length) return offset;
        bool names = true;
        for (uint32_t k = 0; k < n && names; ++k) {
            ExFATDirEntry piece(buffer + offset + (2 + k) * kEntryBytes);
            names = deletedSet ? piece.IsDeletedFileName() : piece.IsFileName();
        }
        if (!names) continue;
        CFATFileProperties* props = ParseExFATEntrySet(buffer + offset, static_cast<uint32_t>(setBytes));
        if (props == nullptr) continue;
        // This holds for directories as well as files. No node owns props yet, so they are deleted
        // directly here; after NewNode they go with the node.
        if (props->GetFileSize() <= 0 || props->GetFileSize() > kMaxExFatFileSize) {
            delete props;
            continue;
        }
        if (parentDeleted) props->SetStateFlags(kStateDeleted);
        props->SetParentCluster(parentCluster);
        CFileNode* node = NewNode(props);
        if (node == nullptr) continue;
        const bool deleted = IsDeleted(props);
        if ((props->GetAttributes() & ::kAttrDirectory) != 0) {
            PlaceDirectory(queue, c, node, parent, strict);
            continue;
        }
        // A deleted file has to pass the header check at its start cluster before it is listed;
        // deleted directories are placed above without it.
        if (deleted && !CheckDeletedFATFileHeader(c, props->GetName(), props->GetNameLength(), cluster, 0, props)) {
            FreeFileNode(node);
            continue;
        }
        DebugTrace("Found a File %s!", props->GetName());
        if (!PlaceFile(node, parent, BuildExFATDataRunList(cluster, c, props->GetFileSize(),
                                                           props->GetAllocationFlags(), deleted)))
            FreeFileNode(node);
    }
    return length;
}

bool Cancelled(FATBuildContext* c) {
    if (!IsCancelledBy(c->callback)) return false;
    // The flag lets BuildTreeFromRoot tell a cancelled read, which discards the tree, from a read
    // that merely failed, which leaves one folder incomplete.
    c->cancelled = true;
    return true;
}

// Follows the cluster chain through the table and parses it piece by piece. True means the chain
// came to an end; false means cancellation, a lost device, a missing table, a cluster seen before,
// or first entries that do not suit the kind of directory. Entries placed before a false return
// stay in the tree.
bool ReadFATDirectoryChain(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, uint32_t f, bool isRoot,
                           bool listAll) {
    FATDirectoryReader reader(queue, c, node, listAll);
    if (c->fatTable == nullptr) return false;
    const uint32_t spc = c->SectorsPerCluster();
    const uint32_t maxClusters = std::max<uint32_t>(1, kDirectoryPieceSectors / spc);
    uint32_t cl = f;
    while (cl < kFatChainEnd) {
        uint32_t count = 1;
        uint32_t n = c->fatTable->NextCluster(cl);
        // Joins consecutive clusters into one read. For a chain 5, 6, 7, 20 the loop ends with
        // count 3 and n 20: 6 equals 5 + 1, 7 equals 5 + 2, but 20 is not 5 + 3. With 8 sectors
        // per cluster and pieces of 128 sectors, a run is at most 16 clusters.
        while (n == cl + count && count < maxClusters) {
            ++count;
            n = c->fatTable->NextCluster(cl + count - 1);
        }
        if (Cancelled(c) || c->DeviceGone()) return false;
        if (!c->IsClusterInside(cl)) return true;
        // A cluster read before means a loop or a cluster shared with another directory.
        if (c->visitedClusters.count(cl) != 0) return false;
        // The clusters are marked before they are read, so a chain that leads back to one of them
        // is stopped even if the read fails.
        for (uint32_t k = 0; k < count; ++k) c->visitedClusters.insert(cl + k);
        // Only the first cluster of the run was checked against the volume, so the sector count is
        // cut off at its end.
        const uint32_t sectors = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(count) * spc,
                               c->layout.EndSector() - c->ClusterToSector(cl)));
        // Clusters that cannot be read at all hold no entries, and the chain goes on past them.
        if (reader.Read(c->ClusterToSector(cl), sectors)) {
            // Checked for the first piece alone, since later clusters have no dot entries. If the
            // first sector was unreadable its zeros prove nothing, so the test is skipped and the
            // rest is still parsed.
            if (cl == f && !reader.FirstSectorUnreadable()) {
                // The first entries tell a subdirectory (".", "..") from a root that is not one.
                FATDirEntry first(reader.Fresh()), second(reader.Fresh() + kEntryBytes);
                if (isRoot ? (first.IsDotEntry() || second.IsDotDotEntry())
                           : (!first.IsDotEntry() || !second.IsDotDotEntry()))
                    return false;
            }
            bool ended = false;
            if (!reader.Parse(&ended)) return false;
            if (ended) return true;
        }
        cl = n;
        // Zero marks a free cluster in the table. The chain of a deleted directory whose table
        // entries were cleared stops here, after its first cluster.
        if (cl == 0) return true;
    }
    return true;
}

// exFAT: the root and subdirectories, by chain or as contiguous clusters, in pieces of at most 128 sectors.
bool ReadExFATChain(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, uint32_t f, bool isRoot,
                    bool listAll) {
    const uint32_t spc = c->SectorsPerCluster();
    if (spc > kDirectoryPieceSectors && (spc < kExFATLargeClusterMinSectors || spc > kMaxExFatClusterSectors))
        return false;
    const CFATFileProperties* props = FatProps(node);
    // The root has no Stream Extension of its own to state how its clusters are laid out, so it is
    // read by chain.
    const uint8_t flags = isRoot ? kExFlagsFatChain : props->GetAllocationFlags();
    if (!isRoot && flags != kExFlagsFatChain && flags != kExFlagsNoFatChain) return false;
    if (!isRoot && f <= 3) return true;
    FATDirectoryReader reader(queue, c, node, listAll);
    const uint64_t rootFirstSector = c->ClusterToSector(c->layout.RootCluster());
    // The root has no stated size and is followed until its chain ends. A subdirectory stops once
    // its size is covered; a size of 0 or less still reads one cluster, because the test comes
    // after the read.
    const uint64_t wanted = isRoot ? ~0ull : static_cast<uint64_t>(std::max<int64_t>(props->GetFileSize(), 0));
    uint64_t bytesRead = 0;
    uint32_t cl = f;
    while (true) {
        if (!c->IsClusterInside(cl)) return true;
        if (c->ClusterToSector(cl) < rootFirstSector || c->visitedClusters.count(cl) != 0) return false;
        if (Cancelled(c) || c->DeviceGone()) return false;
        // The root of small clusters is read in runs of consecutive clusters; everything else cluster by cluster.
        uint32_t count = 1;
        uint32_t n;
        if (flags == kExFlagsNoFatChain) {
            // Contiguous clusters have no chain in the table, so the next one is simply the
            // following number, and the stated size has to end the loop.
            n = cl + 1;
        } else {
            n = c->fatTable ? c->fatTable->NextCluster(cl) : 0;
            // With 8 sectors per cluster a run grows to 16 clusters: (15 + 1) * 8 = 128 still
            // fits, (16 + 1) * 8 = 136 does not. The next cluster must also lie inside the volume
            // and be unvisited, since the checks at the top of the outer loop cover the first
            // cluster alone.
            while (isRoot && spc <= kDirectoryPieceSectors && n == cl + count &&
                   (count + 1) * spc <= kDirectoryPieceSectors &&
                   c->IsClusterInside(n) && c->visitedClusters.count(n) == 0) {
                ++count;
                n = c->fatTable->NextCluster(cl + count - 1);
            }
        }
        for (uint32_t k = 0; k < count; ++k) c->visitedClusters.insert(cl + k);
        const uint64_t sectors = static_cast<uint64_t>(count) * spc;
        // A cluster larger than one piece is read in steps: 256 sectors give two pieces, at 0 and
        // at 128. An entry set that crosses from one to the other is joined by the reader's carry.
        for (uint64_t done = 0; done < sectors && !c->DeviceGone(); done += kDirectoryPieceSectors) {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kDirectoryPieceSectors, sectors - done));
            bool ended = false;
            // A piece that cannot be read at all holds no entries; the pieces after it are still read.
            reader.ReadAndParse(c->ClusterToSector(cl) + done, piece, &ended);
        }
        // Counts clusters passed, whether or not they could be read, so bad sectors do not
        // lengthen the walk. With 32768-byte clusters and a size of 40000, the first cluster is
        // not enough and the second, at 65536, ends it.
        bytesRead += static_cast<uint64_t>(count) * c->ClusterBytes();
        const uint32_t last = cl + count - 1;
        if (n == last) return true;  // a cluster that links to itself
        if (isRoot) {
            if (n == 0 || n >= kExFatChainEnd) return true;
        } else {
            if (bytesRead >= wanted || n <= 3 || n >= kExFatChainEnd) return true;
        }
        cl = n;
    }
}

}  // namespace

// One reader serves one directory: the buffer is reused for its pieces, and the carry joins entry
// sets across them. A reader shared by two directories could join the end of one to the start of
// the other.
FATDirectoryReader::FATDirectoryReader(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, bool listAll,
                                       bool strict)
    : m_queue(queue), m_c(c), m_node(node), m_listAll(listAll), m_strict(strict),
      m_buffer(new uint8_t[kBufferBytes]) {}

// Puts the new sectors right behind the carried bytes, so a set split between two reads lies in
// one stretch when Parse sees it. The carry and the sectors together must fit kBufferBytes.
bool FATDirectoryReader::Read(uint64_t first, uint32_t sectors) {
    m_length = 0;
    if (m_c->device == nullptr || m_c->DeviceGone()) return false;
    // Entries on a sector that cannot be read are lost (its zeros hold none); the sectors around it still count.
    if (ReadSectorsKeepingReadable(m_c->device, m_buffer.get() + m_carry, first, sectors, &m_unreadable) == sectors) {
        // With the whole piece lost, the rest of the carried set is gone too; keeping its start
        // would join it to unrelated entries of a later piece.
        m_carry = 0;
        return false;
    }
    m_length = m_carry + sectors * kSectorBytes;
    return true;
}

bool FATDirectoryReader::ReadAndParse(uint64_t first, uint32_t sectors, bool* ended) {
    *ended = false;
    return Read(first, sectors) && Parse(ended);
}

// Parses what the last Read left in the buffer and moves an unfinished set to the front. With
// 65536 bytes and a result of 65472, 64 bytes move to offset 0 and the next Read writes from
// offset 64.
bool FATDirectoryReader::Parse(bool* ended) {
    *ended = false;
    const uint32_t length = m_length;
    const uint32_t r = ParseFATDirectoryBuffer(m_queue, m_c, m_buffer.get(), length, m_node, m_strict, m_listAll);
    if (r == kDirectoryEnded) {
        *ended = true;
        return true;
    }
    const uint32_t rest = r < length ? length - r : 0;
    if (rest >= 1 && rest <= kMaxCarry) {
        ReleaseTrace("Found unproessed buffer, lengh:%d bytes", static_cast<int>(rest));
        // The two ranges can overlap when little was used up, hence memmove.
        std::memmove(m_buffer.get(), m_buffer.get() + r, rest);
        m_carry = rest;
    } else {
        m_carry = 0;
    }
    return true;
}

// Gives a volume of known type the flags that QuickBuildFATTree expects from a search: which boot
// sectors to try, and, from the scan settings, which table copies to use. An unknown type gives 0,
// so no boot sector is tried and no tree is built.
uint32_t FATEvidenceForVolumeType(uint32_t type) {
    uint32_t flags = 0;
    switch (type) {
        case CFATDBR::kTypeFAT12: case CFATDBR::kTypeFAT16: flags = kFATEvidenceFAT12Boot | kFATEvidenceFAT16Boot; break;
        case CFATDBR::kTypeFAT32: flags = kFATEvidenceFAT32Boot | kFATEvidenceFAT32BackupBoot; break;
        case CFATDBR::kTypeExFAT: flags = kFATEvidenceExFATBoot | kFATEvidenceExFATBackupBoot; break;
        default: return 0;
    }
    const CScanSettings* s = GetScanSettings();
    if (s->useFirstFatCopy) flags |= kFATEvidenceFirstCopy | kFATEvidenceFirstCopyUsed;
    if (s->useSecondFatCopy) flags |= kFATEvidenceSecondCopy | kFATEvidenceSecondCopyUsed;
    return flags;
}

// A boot sector alone is weak proof, so the table it points to must also begin with a FAT
// signature. Either copy will do, so damage to the start of the first table does not rule the
// volume out.
bool ProbeFATBootSector(IStorageDevice* device, const uint8_t* sector, uint64_t partitionStart) {
    CFATDBR dbr(sector);
    if (!dbr.IsValid() || device == nullptr) return false;
    const velta::Result<FatLayout> layout = ReadFatLayout(dbr, partitionStart, FatLayoutCheck::Shape);
    if (!layout) return false;
    const FatLayout& l = layout.value();
    // The volume must at least hold its own tables: two copies of 1000 sectors need 2000 or more.
    if (l.TotalSectors() < static_cast<uint64_t>(l.FATSectors()) * l.FATCount()) return false;
    uint8_t fat[kSectorBytes];
    if (device->ReadSectors(fat, l.FirstFATSector(), 1) && HasFATStartSignature(fat)) return true;
    return device->ReadSectors(fat, l.FirstFATSector() + l.FATSectors(), 1) && HasFATStartSignature(fat);
}

// The root gets first cluster 0 even where the real root has a cluster number; ReadRootDirectory
// takes that number from the layout instead. It is not entered in nodesByCluster. Index 0 gives a
// name that starts with "1", followed by the type name.
CFileSystemNode* CreateFATRootNode(FATBuildContext* c, int index) {
    CFileSystemNode* root = CreateFileSystemNode();
    CFATFileProperties* props = CreateFATFileProperties();
    if (root == nullptr || props == nullptr) {
        delete root;
        delete props;
        return nullptr;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%d %s", index + 1, FileSystemTypeName(c->Type()));
    props->SetName(name);
    props->SetAttributes(props->GetAttributes() | ::kAttrDirectory);
    props->SetFirstCluster(0);
    props->SetParentCluster(0xFFFFFFFF);
    root->SetProperties(props);
    root->SetGeometry(static_cast<int64_t>(c->layout.DataStartSector()), c->SectorsPerCluster());
    root->SetFileSystemType(c->Type());
    return root;
}

// A negative result means the newer entry replaces the existing one; zero or more keeps the
// existing one. A temporary entry gives way to one that is not, and a deleted one to a live one.
// Between two deleted entries the later modification time wins: existing 1 March against newer 5
// March gives -1.
int CompareDuplicateDirectories(const CFATFileProperties* newer, const CFATFileProperties* existing) {
    const uint16_t n = newer->GetStateFlags(), e = existing->GetStateFlags();
    if (e & kStateTemp) return (n & kStateTemp) ? 0 : -1;
    if (e & kStateDeleted) {
        if (n & kStateTemp) return 1;
        if (n & kStateDeleted) {
            FILETIME a = 0, b = 0;
            newer->GetModificationTime(&a);
            existing->GetModificationTime(&b);
            return a > b ? -1 : (a < b ? 1 : 0);
        }
        return -1;
    }
    if (n & (kStateDeleted | kStateTemp)) return 1;
    ReleaseTrace("Some thing must be wrong! \t\t\t\t\t\t\tWe found two undeleted directory got the same first cluster "
                 "number!");
    return 0;
}

uint32_t ParseFATDirectoryBuffer(FATDirectoryQueue& queue, FATBuildContext* c, const uint8_t* buffer, uint32_t length,
                                 CFileNode* parent, bool strict, bool listAll) {
    // Without a parent to attach to there is nothing to parse, and this result makes a chain walk
    // stop.
    if (parent == nullptr || parent->GetProperties() == nullptr || buffer == nullptr) return kDirectoryEnded;
    if (c->Type() == CFATDBR::kTypeExFAT) return ParseExFATEntries(queue, c, buffer, length, parent, strict, listAll);
    return ParseFATEntries(queue, c, buffer, length, parent, strict, listAll);
}

bool ReadDirectoryClusters(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, uint32_t f, bool isRoot,
                           bool listAll) {
    // Cluster numbers start at 2; 0 and 1 name no data cluster.
    if (node == nullptr || f < 2) return false;
    if (c->Type() == CFATDBR::kTypeExFAT) return ReadExFATChain(queue, c, node, f, isRoot, listAll);
    return ReadFATDirectoryChain(queue, c, node, f, isRoot, listAll);
}

// Nonzero tells BuildTreeFromRoot to go on with the queued directories. FAT32 and exFAT keep the
// root in clusters like other directories; FAT12 and FAT16 have a fixed area that is parsed here
// in one buffer, without a carry.
int ReadRootDirectory(FATBuildContext* c, CFileSystemNode* root, FATDirectoryQueue& queue, bool listAll) {
    if (!c->rootKnown) return 0;
    if (c->Type() == CFATDBR::kTypeFAT32 || c->Type() == CFATDBR::kTypeExFAT)
        return ReadDirectoryClusters(queue, c, root, c->layout.RootCluster(), true, listAll) ? 1 : 0;
    // The root of FAT12/16 lies between the tables and the data: a stored candidate's count may say anything, and
    // no boot sector gives a root larger than its 16-bit entry count holds.
    const uint64_t rootSector = c->layout.RootSector();
    const uint64_t end = std::min(c->layout.EndSector(), c->device->GetTotalSectors());
    // The start is tested first so that end - rootSector cannot wrap below zero; adding the two
    // sizes instead could overflow on a damaged layout.
    if (rootSector >= end || c->layout.RootSectors() > end - rootSector) return 0;
    if (c->layout.RootSectors() > kMaxRootDirectorySectors) return 0;
    const size_t bytes = static_cast<size_t>(c->layout.RootSectors()) * kSectorBytes;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    if (bytes == 0 || ReadSectorsKeepingReadable(c->device, buffer.get(), c->layout.RootSector(),
                                                 c->layout.RootSectors()) == c->layout.RootSectors()) {
        return 0;
    }
    return static_cast<int>(ParseFATDirectoryBuffer(queue, c, buffer.get(), static_cast<uint32_t>(bytes), root, false,
                                                    listAll) != 0);
}


void FreeBuildTree(FATBuildContext* c, CFileNode* root) {
    // Nodes that only the map holds (not yet placed) are freed with everything below them; the map then forgets
    // every node of a freed subtree, so nothing is freed twice.
    auto freeSubtree = [c](CFileNode* top) {
        std::vector<CFileNode*> order;
        // The nodes are listed before anything is freed, since the map entries have to be looked
        // up through nodes that still exist.
        CollectTreeNodes(top, order);
        for (CFileNode* n : order) {
            const CFATFileProperties* p = FatProps(n);
            if (p == nullptr) continue;
            auto it = c->nodesByCluster.find(p->GetFirstCluster());
            // Files carry first clusters too, so the number alone does not show that the entry
            // belongs to this node. This relies on a mapped directory keeping the first cluster it
            // was entered under; if that changed, its entry would outlive it and the loop below
            // would reach a freed node.
            if (it != c->nodesByCluster.end() && it->second == n) c->nodesByCluster.erase(it);
        }
        FreeFileTree(top);
    };
    if (root != nullptr) freeSubtree(root);
    while (!c->nodesByCluster.empty()) {
        CFileNode* top = c->nodesByCluster.begin()->second;
        while (top->GetParent() != nullptr) top = top->GetParent();
        freeSubtree(top);
    }
}

// Null means the root could not be created or the build was cancelled; in both cases c->rootNode
// is null as well. An unreadable root directory gives a root without children, which the caller
// discards.
CFileSystemNode* BuildTreeFromRoot(FATBuildContext* c, bool listAll) {
    c->rootNode = CreateFATRootNode(c, 0);
    if (c->rootNode == nullptr) return nullptr;
    SetPos(c->callback, 1);
    int p = 1;
    FATDirectoryQueue queue;
    if (ReadRootDirectory(c, c->rootNode, queue, listAll) != 0) {
        uint64_t k = 1;
        // The folders read before the device went stay in the tree; the ones still queued stay empty.
        while (!queue.empty() && !c->DeviceGone()) {
            const uint64_t q = queue.size();
            // Compares folders done with those still known to wait: k = 1 and q = 3 give 100 * 2 /
            // 5 = 40. New folders joining the queue can lower the value, so it is reported only
            // when it rises.
            const int progress = static_cast<int>(100 * (k + 1) / (k + q + 1));
            if (progress > p) {
                p = progress;
                if (CancelRequested(SetPos(c->callback, p))) {
                    c->cancelled = true;
                    break;
                }
            }
            CFileNode* node = queue.front();
            queue.pop_front();
            // A node that already has children took them over from a duplicate in PlaceDirectory
            // and is not read again. A failed read by itself leaves the folder as it is; the tree
            // is freed here only when the read was cancelled.
            if (node->GetFirstChild() == nullptr &&
                !ReadDirectoryClusters(queue, c, node, FatProps(node)->GetFirstCluster(), false, listAll) &&
                c->cancelled) {
                FreeBuildTree(c, c->rootNode);
                c->rootNode = nullptr;
                return nullptr;
            }
            ++k;
        }
    }
    // Covers a cancel during the root read and one reported through the progress call, both of
    // which leave a partial tree behind.
    if (c->cancelled) {
        FreeBuildTree(c, c->rootNode);
        c->rootNode = nullptr;
        return nullptr;
    }
    return c->rootNode;
}

FileTreeHandle<CFileNode> QuickBuildFATTree(uint64_t s, uint32_t flags, IStorageDevice* device,
                                            IDIRBuildCallback* callback, bool listAll) {
    if (device == nullptr) return nullptr;
    const uint32_t started = velta::TickCountMs();
    Begin(callback, "Reading partition parameters...", 100);
    uint8_t sector[kSectorBytes];
    const char* why = nullptr;
    std::optional<FatLayout> layout;
    // A sector is taken when it probes as a FAT boot sector and its layout can describe the volume; a damaged
    // main copy then leaves the backup a chance. The reason logged is that of the last layout refused.
    auto take = [&](uint64_t at) {
        if (!device->ReadSectors(sector, at, 1) || !ProbeFATBootSector(device, sector, s)) return false;
        velta::Result<FatLayout> read = ReadFatLayout(CFATDBR(sector), s);
        if (!read) {
            why = FatLayoutErrorText(read.error());
            return false;
        }
        layout = read.value();
        return true;
    };
    // The backups are tried in turn, and only while no earlier sector was taken, so a good main
    // boot sector decides the layout.
    bool taken = (flags & kFATEvidenceBootAtStart) && take(s);
    Advance(callback, 30);
    if (!taken && (flags & kFATEvidenceFAT32BackupBoot)) taken = take(s + kFAT32BackupOffset);
    if (!taken && (flags & kFATEvidenceExFATBackupBoot)) taken = take(s + kExFATBackupOffset);
    Advance(callback, 30);
    if (!taken) {
        if (why != nullptr) ReleaseTrace("Failed to read DBR information! (%s)", why);
        else ReleaseTrace("Failed to read DBR information!");
        End(callback);
        return nullptr;
    }
    std::unique_ptr<CDoubleFATTable> fat(CreateDoubleFatTable(device, *layout, (flags & kFATEvidenceFirstCopyUsed) != 0,
                                                              (flags & kFATEvidenceSecondCopyUsed) != 0));
    if (CancelRequested(End(callback))) {
        ReleaseTrace("User abort searching!");
        return nullptr;
    }
    FATBuildContext context;
    if (!InitFATBuildContext(device, *layout, &context, callback, true, fat.get())) {
        ReleaseTrace("Failed to read DBR information!");
        return nullptr;
    }
    Begin(callback, "Building Directories...", 100);
    FileTreeHandle<CFileNode> root(BuildTreeFromRoot(&context, listAll));
    // The context only borrows the table. Its pointer is cleared before the table is freed, so
    // that ReleaseFATBuildContext does not find a dead one.
    context.fatTable = nullptr;
    fat.reset();
    if (root != nullptr) {
        if (CancelRequested(End(callback))) {
            root.reset();
        } else {
            PruneEmptyDirectories(root.get());
            // A root with no children after pruning counts as nothing found, and the caller gets
            // null just as for a failure.
            if (root->GetFirstChild() == nullptr) root.reset();
        }
    }
    ReleaseTrace("FAT Quick Build directory tree used %d millseconds!",
                 static_cast<int>(velta::TickCountMs() - started));
    ReleaseFATBuildContext(&context);
    return root;
}

FileTreeHandle<CFileNode> QuickBuildFATTree(const CFATSearchedPartitionInfo* candidate, IStorageDevice* device,
                                            IDIRBuildCallback* callback, bool listAll) {
    // A negative start has to be refused before the cast, which would turn it into a huge sector
    // number.
    if (candidate == nullptr || candidate->startSector < 0) return nullptr;
    return QuickBuildFATTree(static_cast<uint64_t>(candidate->startSector), candidate->evidenceFlags, device, callback,
                             listAll);
}

// The job captures the request pointer, so the request must live until the job has ended. The
// result is stored before done is set, so code that sees done can read it.
FileTreeHandle<CFileNode> StartQuickFATBuild(FATTreeBuildRequest* request, const velta::JobRunner& runner) {
    request->result = nullptr;
    request->done = false;
    const bool ran = velta::RunJob(runner, [request] {
        request->result = QuickBuildFATTree(request->startSector, request->evidenceFlags, request->device,
                                            request->callback, request->listAll)
                              .release();
        request->done = true;
    });
    // The handle takes ownership of the same pointer that stays in request->result, so nobody may
    // free it through the request as well.
    return FileTreeHandle<CFileNode>(ran ? request->result.load() : nullptr);
}
