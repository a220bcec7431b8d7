// Rebuilds a found FAT or exFAT volume from the directory sectors a deep scan recorded.
#include "FATCompleteTree.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "engine/model/CClusterUseBitMap.h"
#include "FATDirEntry.h"
#include "FATEntrySet.h"
#include "FATQuickTree.h"
#include "FATTable.h"
#include "FatFormat.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/SectorSalvage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "raw/RawTreeContext.h"

using namespace fatfmt;

namespace {

constexpr uint32_t kNoCluster = 0xFFFFFFFF;
// Made-up folders carry both bits, so FixTempDirectories must test kStateTemp first or it would
// take them for deleted ones.
constexpr uint16_t kMadeUpState = kStateDeleted | kStateTemp;
// Eight sectors, ample for a set that starts in the first one: the longest accepted has 19 entries
// of 32 bytes, 608 in all.
constexpr uint32_t kEntrySetBufferBytes = 4096;
constexpr uint32_t kEntrySetBufferSectors = kEntrySetBufferBytes / kSectorBytes;
constexpr uint32_t kMaxNameEntries = 17;

// Numbers of made-up folders: they run on through the whole run of the program, so two trees built one after the
// other never show two folders of the same name.
std::atomic<uint32_t> g_dirNumber{0};
std::atomic<uint64_t> g_exFatDirNumber{0};
std::atomic<uint32_t> g_tempDirNumber{0};
std::atomic<uint32_t> g_lostFoldersNumber{0};

int Begin(IDIRBuildCallback* cb, const char* text, int total) { return cb ? cb->BeginStep(text, total) : 0; }
int Advance(IDIRBuildCallback* cb, int n) { return cb ? cb->Advance(n) : 0; }
int SetPos(IDIRBuildCallback* cb, int p) { return cb ? cb->SetPos(p) : 0; }
int End(IDIRBuildCallback* cb) { return cb ? cb->EndStep() : 0; }

CFATFileProperties* FatProps(const CFileNode* node) {
    return node ? static_cast<CFATFileProperties*>(node->GetProperties()) : nullptr;
}

// Both objects are made before either is checked, and a failure of any step deletes both; delete
// accepts the null one. The state keeps just its low byte.
CFileNode* MakeFolderNode(const char* name, uint32_t cluster, uint32_t parent, int64_t size, uint16_t state) {
    CFATFileProperties* props = CreateFATFileProperties();
    CFileNode* node = CreateFileNode();
    if (props == nullptr || node == nullptr || !props->SetName(name)) {
        delete props;
        delete node;
        return nullptr;
    }
    props->SetAttributes(::kAttrDirectory);
    props->SetAllocationFlags(1);
    props->SetFirstCluster(cluster);
    props->SetParentCluster(parent);
    props->SetFileSize(size);
    props->SetStateFlags(static_cast<uint8_t>(state));
    node->SetProperties(props);
    return node;
}

// Records lie in the data area (RecordsInRange), so their sectors name clusters.
bool IsFirstSectorOfCluster(const FATBuildContext* c, int64_t sector) {
    return c->layout.IsClusterStart(static_cast<uint64_t>(sector));
}

uint32_t ClusterOfSector(const FATBuildContext* c, int64_t sector) {
    return static_cast<uint32_t>(c->layout.SectorToCluster(static_cast<uint64_t>(sector)));
}

// The records that lie in the volume's data area, in sector order.
std::pair<FATDirSectorMap::const_iterator, FATDirSectorMap::const_iterator> RecordsInRange(
    const FATDirSectorMap& records, const FATBuildContext* c) {
    const int64_t first = static_cast<int64_t>(c->layout.DataStartSector());
    const int64_t last = static_cast<int64_t>(c->layout.EndSector());
    return {records.lower_bound(first), records.upper_bound(last)};
}

// The root's first sector, below which no exFAT directory of the volume lies.
uint64_t ExFatRootFirstSector(const FATBuildContext* c) {
    const uint32_t root = c->layout.RootCluster();
    // Cluster numbers start at 2, so a root of 0 or 1 counts as unknown and the whole data area is
    // allowed.
    return root >= 2 ? c->ClusterToSector(root) : c->layout.DataStartSector();
}

// Climbs the parent links, counting the start itself. LinkFolders asks this before it hangs node
// under from: if B already lies under A and A's ".." names B, the climb from B meets A and the
// link is refused, since it would close a ring.
bool Reaches(const CFileNode* from, const CFileNode* node) {
    for (const CFileNode* n = from; n != nullptr; n = n->GetParent()) {
        if (n == node) return true;
    }
    return false;
}

enum class WalkKind { FAT, ExFAT, ExFATLarge };

// The data area the "Raw Files" branch leaves out: clusters that live files of this tree use.
void AddRawBranch(FATBuildContext* c, CRawFileInfoList* hits, CFileNode* root) {
    if (hits == nullptr) return;
    const FatLayout& l = c->layout;
    // Works on the context's own bitmap, so this must come after the walk has marked the live
    // files and before ReleaseFATBuildContext empties it.
    CClusterUseBitMap used(c->clusterBitmap.data(), static_cast<int64_t>(l.DataStartSector()), l.SectorsPerCluster(),
                           l.ClusterCount());
    RawTreeContext raw;
    ListIterator it(&hits->hits);
    if (FileTreeHandle<CFileNode> branch = BuildRAWTree(&raw, c->device, &it, &used, c->callback))
        root->AddChild(branch.release());
}

using RecordIterator = FATDirSectorMap::const_iterator;

// The folder node of a record that starts a directory cluster, made up when no entry named it: for FAT the record's
// own "." must name its cluster; for exFAT the entry set found for the cluster names it, if it lies past the root.
CFileNode* FolderNodeOf(FATBuildContext* c, const FATDirSectorRecord& rec, uint32_t cluster,
                        const ExFATDirMap* exFatDirs, bool exfat, uint64_t rootFirst) {
    if (auto found = c->nodesByCluster.find(cluster); found != c->nodesByCluster.end()) return found->second;
    if (!exfat) return CreateDirNode(cluster, rec.DotDotCluster());
    CFileNode* node = nullptr;
    // The blank iterator is just a filler for a missing map; the test of exFatDirs in the next
    // condition keeps it from being compared.
    const auto set = exFatDirs ? exFatDirs->find(cluster) : ExFATDirMap::const_iterator{};
    // The sign is tested before the cast: a negative sector would become a huge unsigned number
    // and pass the comparison with rootFirst.
    if (exFatDirs != nullptr && set != exFatDirs->end() && set->second.sector > 0 &&
        static_cast<uint64_t>(set->second.sector) >= rootFirst) {
        uint8_t buffer[kEntrySetBufferBytes];
        const int64_t s = set->second.sector;
        // The set lies in the parent directory, so the cluster of its sector is handed on as the
        // parent cluster, by which LinkFolders later looks for the parent's node.
        if (c->device->ReadSectors(buffer, static_cast<uint64_t>(s), kEntrySetBufferSectors))
            node = CreateExFATNamedDirNode(c, buffer, set->second.offset, cluster, ClusterOfSector(c, s));
    }
    if (node == nullptr) node = CreateExFATDirNode(c, cluster, c->layout.RootCluster());
    return node;
}

// Every recorded directory cluster becomes a folder node and is read; false when the user cancelled.
bool BuildFolderNodes(FATBuildContext* c, RecordIterator first, RecordIterator last, int count,
                      const ExFATDirMap* exFatDirs, WalkKind kind) {
    Begin(c->callback, "Building normal files...", count);
    const bool exfat = kind != WalkKind::FAT;
    const uint64_t rootFirst = exfat ? ExFatRootFirstSector(c) : 0;
    FATDirectoryQueue queue;
    // The folders read before the device went are kept, and linked as any others.
    for (auto it = first; it != last && !c->DeviceGone(); ++it) {
        Advance(c->callback, 1);
        const FATDirSectorRecord& rec = it->second;
        if (!IsFirstSectorOfCluster(c, rec.sector)) continue;
        // For FAT this number is checked against the record's ".". With cluster 2 at sector 1000
        // and 8 sectors a cluster, a record at sector 1024 lies in cluster 5, so its "." must hold
        // 5; a 7 there means the directory does not fit this layout and it is passed over.
        const uint32_t cluster = ClusterOfSector(c, rec.sector);
        if (exfat) {
            // For exFAT, which has no "." entry to check, three other tests stand in: the sector
            // must start with an entry set, lie no lower than the root and not belong to a cluster
            // already visited.
            if (!rec.IsExFATSetStart() || static_cast<uint64_t>(rec.sector) < rootFirst ||
                c->visitedClusters.count(cluster) != 0)
                continue;
        } else if (!rec.IsFirstSector() || rec.DotCluster() != cluster) {
            continue;
        }
        ReleaseTrace("Build Cluster %d Sector %" PRId64, static_cast<int>(cluster), rec.sector);
        CFileNode* node = FolderNodeOf(c, rec, cluster, exFatDirs, exfat, rootFirst);
        if (node == nullptr) continue;
        // emplace keeps a node that is already there. A new one has no parent yet, so until
        // LinkFolders runs this map is its one link to the build.
        c->nodesByCluster.emplace(cluster, node);
        const bool read = ReadDirectoryClusters(queue, c, node, cluster, false, true);
        queue.clear();
        if (!read && c->cancelled) {
            End(c->callback);
            return false;
        }
    }
    End(c->callback);
    return true;
}

// Hangs every folder without a parent under the folder its ".." names, else under a "Lost Folders" node; that node
// (null when none was needed) is in the tree only when it holds something.
CFileNode* LinkFolders(FATBuildContext* c, CFileNode* root) {
    Begin(c->callback, "Building layout...", static_cast<int>(c->nodesByCluster.size()));
    CFileNode* lost = nullptr;
    for (auto& [cluster, node] : c->nodesByCluster) {
        Advance(c->callback, 1);
        const CFATFileProperties* props = FatProps(node);
        if (node->GetParent() != nullptr || props->GetParentCluster() == kNoCluster) continue;
        // Example: a FAT folder directly below the root has 0 in its "..", and Walk has entered
        // the root under key 0.
        const auto parent = c->nodesByCluster.find(props->GetParentCluster());
        // A parent at or below the node itself (".." naming its own or a descendant's cluster) would cut the
        // folders off from the root.
        if (parent != c->nodesByCluster.end() && !Reaches(parent->second, node)) {
            parent->second->AddChild(node);
            continue;
        }
        // The collector is made when the first homeless folder turns up. If that fails, the folder
        // goes straight under the root rather than being dropped.
        if (lost == nullptr) lost = CreateLostFoldersNode();
        (lost != nullptr ? lost : root)->AddChild(node);
    }
    if (lost != nullptr && lost->GetFirstChild() != nullptr) root->AppendChild(lost);
    End(c->callback);
    return lost;
}

// Directory pieces no folder reached, collected in the empty "Lost Folders" node of the linking or a new one.
void AddFragments(FATBuildContext* c, const FATDirSectorMap& records, CFileNode* root, CFileNode* lost, int count,
                  WalkKind kind) {
    CFileNode* fragments = lost != nullptr && lost->GetFirstChild() == nullptr ? lost : CreateLostFoldersNode();
    if (fragments == nullptr) return;
    if (kind == WalkKind::FAT) BuildFATLostFiles(records, c, fragments, count);
    else if (kind == WalkKind::ExFAT) BuildExFATLostFiles(records, c, fragments, count);
    else BuildExFATLostFilesLarge(records, c, fragments, count);
    if (fragments->GetFirstChild() != nullptr) {
        if (fragments->GetParent() == nullptr) root->AppendChild(fragments);
    } else if (fragments->GetParent() == nullptr) {
        // An empty collector without a parent is in no tree, so nothing else would free it.
        FreeFileNode(fragments);
    }
}

// Every folder of the tree, breadth first, swaps its made-up folders for the deleted ones that name them.
void FixAllTempDirectories(FATBuildContext* c, CFileNode* root) {
    std::deque<CFileNode*> folders{root};
    Begin(c->callback, "Fixing directories...", 100);
    uint64_t handled = 0;
    int lastPos = 0;
    while (!folders.empty()) {
        if (handled > 5) {
            // Share of the folders known so far: 10 handled and 30 waiting give 25. The share can
            // fall as folders are queued (11 handled and 89 waiting give 11), so just a higher
            // value is reported and the bar does not run back.
            const int pos = static_cast<int>(100 * handled / (folders.size() + handled));
            if (pos > lastPos) {
                lastPos = pos;
                SetPos(c->callback, pos);
            }
        }
        CFileNode* folder = folders.front();
        folders.pop_front();
        ++handled;
        // Done before the children are queued. The swap moves properties and leaves the sibling
        // links alone, so the loop below still sees the same nodes.
        if (folder->GetFirstChild() != nullptr) FixTempDirectories(folder);
        for (CFileNode* child = folder->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (child->GetProperties() != nullptr && child->GetProperties()->IsDirectory()) folders.push_back(child);
        }
    }
    End(c->callback);
}

// The order matters. The root directory is read first, every usable folder record then gets its
// node before LinkFolders looks parents up, and the fragments follow because visitedClusters must
// by then hold the clusters the folders used. Made-up names are repaired last, when the folders
// have their final places. Null means that no root could be made or that the user cancelled.
CFileNode* Walk(FATBuildContext* c, const FATDirSectorMap& records, const ExFATDirMap* exFatDirs, int index,
                WalkKind kind) {
    CFileSystemNode* root = CreateFATRootNode(c, index);
    if (root == nullptr) return nullptr;
    c->rootNode = root;
    // Without boot-sector evidence the root's place is unknown; the root node then starts empty
    // and fills through the linking.
    if (c->rootKnown) {
        FATDirectoryQueue queue;
        ReadRootDirectory(c, root, queue, true);
    }
    c->nodesByCluster.emplace(0, root);

    const auto [first, last] = RecordsInRange(records, c);
    const int count = static_cast<int>(std::distance(first, last));
    // With no records the tree is what the root directory gave; the later steps, which work from
    // records, are skipped.
    if (count == 0) return root;
    if (!BuildFolderNodes(c, first, last, count, exFatDirs, kind)) {
        FreeBuildTree(c, root);
        c->rootNode = nullptr;
        return nullptr;
    }
    CFileNode* lost = LinkFolders(c, root);
    AddFragments(c, records, root, lost, count, kind);
    FixAllTempDirectories(c, root);
    return root;
}

bool LostFiles(const FATDirSectorMap& records, FATBuildContext* c, CFileNode* collector, int count, WalkKind kind) {
    const auto [first, last] = RecordsInRange(records, c);
    if (first == last) return false;
    Begin(c->callback, "Building lost files...", count);
    const uint32_t spc = c->SectorsPerCluster();
    const bool exfat = kind != WalkKind::FAT;
    const uint32_t bufferSectors = std::min(spc, kDirectoryPieceSectors);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(bufferSectors) * kSectorBytes]);
    FATDirectoryQueue queue;
    for (auto it = first; it != last && !c->DeviceGone(); ++it) {
        Advance(c->callback, 1);
        const FATDirSectorRecord& rec = it->second;
        if (rec.IsFirstSector()) continue;
        // FAT takes further parts alone, as first sectors are the business of BuildFolderNodes.
        // exFAT takes set starts as well, because that step skips those below the root; the ones
        // it did read are caught by the visitedClusters test.
        if (exfat ? !(rec.IsExFATSetStart() || rec.IsExFATOther()) : !rec.IsFurtherPart()) continue;
        if (!IsFirstSectorOfCluster(c, rec.sector)) continue;
        const uint32_t cluster = ClusterOfSector(c, rec.sector);
        if (c->visitedClusters.count(cluster) != 0) continue;
        // The answer waits for the end of the build, where a cancel frees the tree.
        IsCancelledBy(c->callback);
        const uint64_t at = static_cast<uint64_t>(rec.sector);
        // Cut at the end of the volume, so the last cluster cannot draw in sectors beyond it: with
        // 5 sectors left of an 8-sector cluster, at most 5 are read.
        const uint64_t sectors = std::min<uint64_t>(kind == WalkKind::ExFATLarge ? spc : bufferSectors,
                                                    c->layout.EndSector() - at);
        if (kind == WalkKind::ExFATLarge) {
            CFileNode* node = CreateExFATDirNode(c, cluster, c->layout.RootCluster());
            if (node == nullptr) continue;
            // One reader takes the pieces of the cluster in order. A failed piece ends the cluster
            // but keeps the entries of those before it.
            FATDirectoryReader reader(queue, c, node, true, true);
            bool any = false;
            for (uint64_t done = 0; done < sectors; done += kDirectoryPieceSectors) {
                bool ended = false;
                const uint32_t piece =
                    static_cast<uint32_t>(std::min<uint64_t>(kDirectoryPieceSectors, sectors - done));
                if (!reader.ReadAndParse(at + done, piece, &ended)) break;
                any = true;
                if (ended) break;
            }
            queue.clear();
            if (!any) {
                FreeFileTree(node);
                continue;
            }
            ReleaseTrace("Build Lost Cluster %d Sector %" PRId64, static_cast<int>(cluster), rec.sector);
            collector->AddChild(node);
            c->visitedClusters.insert(cluster);
            continue;
        }
        // A cluster with a sector that cannot be read still gives the entries of the others.
        if (ReadSectorsKeepingReadable(c->device, buffer.get(), at, sectors) == sectors) continue;
        ReleaseTrace("Build Lost Cluster %d Sector %" PRId64, static_cast<int>(cluster), rec.sector);
        // In a FAT record that got this far, rec.b is kFurtherPart, the same 0xFFFFFFFF as
        // kNoCluster. The made-up folder so has neither a cluster nor a parent, as a later part of
        // a directory holds no "." or ".." to tell them.
        CFileNode* node = exfat ? CreateExFATDirNode(c, cluster, c->layout.RootCluster()) : CreateDirNode(kNoCluster, rec.b);
        if (node == nullptr) continue;
        collector->AddChild(node);
        ParseFATDirectoryBuffer(queue, c, buffer.get(), static_cast<uint32_t>(sectors * kSectorBytes), node, true, true);
        queue.clear();
        if (exfat) c->visitedClusters.insert(cluster);
    }
    End(c->callback);
    return true;
}

// The whole build once the walk is chosen: table, context, walk, "Raw Files", pruning.
FileTreeHandle<CFileNode> CompleteBuild(CFATSearchedPartitionInfo* candidate, IDIRBuildCallback* callback,
                                        const FATDirSectorMap& records, CRawFileInfoList* hits,
                                        IStorageDevice* device, int index, const ExFATDirMap* exFatDirs, bool exfat) {
    if (candidate == nullptr || device == nullptr) return nullptr;
    const uint32_t started = velta::TickCountMs();
    Begin(callback, "Reading partition parameters...", 100);
    // Any boot or backup boot bit will do. A candidate known from folders alone has 0x10, and 0x10
    // & 0xC0F is 0, so its root stays unknown.
    const bool rootKnown = (candidate->evidenceFlags & kFATEvidenceBootAll) != 0;
    velta::Result<FatLayout> layout = FatLayoutFromCandidate(*candidate, rootKnown);
    // The result is tested for failure before its value is used. The type must also fit the chosen
    // walk, as the FAT and exFAT walks judge records by different rules.
    if (!layout || layout.value().IsExFAT() != exfat) {
        ReleaseTrace("Failed to use the partition's parameters!");
        End(callback);
        return nullptr;
    }
    std::unique_ptr<CDoubleFATTable> fat(
        CreateDoubleFatTable(device, layout.value(), (candidate->evidenceFlags & kFATEvidenceFirstCopyUsed) != 0,
                             (candidate->evidenceFlags & kFATEvidenceSecondCopyUsed) != 0));
    Advance(callback, 50);
    End(callback);
    FATBuildContext context;
    if (!InitFATBuildContext(device, layout.value(), &context, callback, rootKnown, fat.get())) {
        ReleaseFATBuildContext(&context);
        return nullptr;
    }
    FileTreeHandle<CFileNode> root;
    if (!exfat) root = CompleteFATWalk(&context, records, index);
    else if (context.SectorsPerCluster() > kDirectoryPieceSectors)
        root = CompleteExFATWalkLarge(&context, records, exFatDirs, index);
    else root = CompleteExFATWalk(&context, records, exFatDirs, index);
    if (root != nullptr) {
        // The raw branch comes before the pruning, so a volume with nothing but raw files still
        // has a child and is not dropped as empty.
        AddRawBranch(&context, hits, root.get());
        if (callback != nullptr && !IsCancelledBy(callback)) {
            PruneEmptyDirectories(root.get());
            if (root->GetFirstChild() == nullptr) root.reset();
        }
    }
    // A cancel noticed late, in the lost files or the raw branch, takes effect here: resetting the
    // handle frees the whole tree.
    if (root != nullptr && IsCancelledBy(callback)) root.reset();
    context.fatTable = nullptr;
    fat.reset();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    ReleaseTrace("FAT Complete Build directory tree used %d millseconds!",
                 static_cast<int>(velta::TickCountMs() - started));
    ReleaseFATBuildContext(&context);
    return root;
}

}  // namespace

CFileNode* CreateDirNode(uint32_t cluster, uint32_t parentCluster) {
    char name[32];
    std::snprintf(name, sizeof name, "DIR%d", static_cast<int>(g_dirNumber++));
    return MakeFolderNode(name, cluster, parentCluster, 0, kMadeUpState);
}

// The true length is unknown without an entry, so one cluster stands in as the size. The counter
// is cut to 32 bits for printing.
CFileNode* CreateExFATDirNode(FATBuildContext* c, uint32_t cluster, uint32_t parentCluster) {
    char name[32];
    std::snprintf(name, sizeof name, "DIR%d", static_cast<int>(static_cast<uint32_t>(g_exFatDirNumber++)));
    return MakeFolderNode(name, cluster, parentCluster, static_cast<int64_t>(c->ClusterBytes()), kMadeUpState);
}

CFileNode* CreateLostFoldersNode() {
    char name[32];
    std::snprintf(name, sizeof name, "Lost Folders%d", static_cast<int>(g_lostFoldersNumber++));
    return MakeFolderNode(name, kNoCluster, kNoCluster, 0, kMadeUpState);
}

// There are three outcomes. A complete set at p that points at cluster gives a named folder, live
// or deleted. A live File entry whose set fails a later test gives a "TempDIR" folder that keeps
// the entry's attributes and times. Anything else, a null buffer included, gives a "TempDIR"
// folder with the size of one cluster. Null is returned just when the node or its properties
// cannot be made.
CFileNode* CreateExFATNamedDirNode(FATBuildContext* c, const uint8_t* buffer, uint32_t p, uint32_t cluster,
                                   uint32_t parentCluster) {
    FATEntrySetFields fields;
    fields.attributes = ::kAttrDirectory;
    fields.fileSize = static_cast<int64_t>(c->ClusterBytes());
    bool named = false;
    // p may come from a stored scan state: the whole set must lie in the buffer.
    if (buffer != nullptr && p % kEntryBytes == 0 && p + 2 * kEntryBytes <= kEntrySetBufferBytes) {
        ExFATDirEntry file(buffer + p);
        const bool deleted = file.IsDeletedFile();
        const uint32_t n = file.GetNameEntryCount();
        // The File and Stream Extension entries plus the names: n = 17 gives 19 entries or 608
        // bytes, n = 1 gives 96.
        const uint64_t setBytes = (2ull + n) * kEntryBytes;
        if ((file.IsFile() || deleted) && file.IsDirectory() && n >= 1 && n <= kMaxNameEntries &&
            p + setBytes <= kEntrySetBufferBytes) {
            FATEntrySetFields set;
            ExFATDirEntry stream(buffer + p + kEntryBytes);
            // The Stream entry must share the File entry's live or deleted state and point at the
            // wanted cluster, so that a set for some other directory cannot lend its name.
            const bool streamMatches = stream.IsKnownType() &&
                                       (deleted ? stream.IsDeletedStreamExtension() : stream.IsStreamExtension()) &&
                                       stream.GetFirstCluster() == cluster;
            if (streamMatches && ReadExFATEntrySet(buffer + p, static_cast<uint32_t>(setBytes), set) &&
                set.entryOffset == 0 && set.firstCluster == cluster) {
                fields = set;
                named = true;
            } else if (!deleted) {
                // A live set that fails later keeps what its File entry says, and a matching Stream entry's
                // flags and length; a deleted one keeps nothing of it.
                fields.attributes = file.GetFileAttributes();
                fields.creationDate = file.GetWord(kExFileCreationDate);
                fields.creationTime = file.GetWord(kExFileCreationTime);
                fields.modificationDate = file.GetWord(kExFileModificationDate);
                fields.modificationTime = file.GetWord(kExFileModificationTime);
                fields.accessDate = file.GetWord(kExFileAccessDate);
                fields.accessTime = file.GetWord(kExFileAccessTime);
                if (streamMatches) {
                    fields.allocationFlags = stream.GetFlags();
                    fields.fileSize = static_cast<int64_t>(stream.GetValidDataLength());
                }
            }
        }
    }
    if (!named) {
        char name[32];
        std::snprintf(name, sizeof name, "TempDIR%d", static_cast<int>(g_tempDirNumber++));
        fields.name = name;
        fields.attributes |= ::kAttrDirectory;
        fields.deleted = false;
        if (fields.allocationFlags == 0) fields.allocationFlags = 1;
    }
    CFATFileProperties* props = MakeFATFileProperties(fields);
    CFileNode* node = props != nullptr ? CreateFileNode() : nullptr;
    if (node == nullptr) {
        delete props;
        return nullptr;
    }
    props->SetFirstCluster(cluster);
    props->SetParentCluster(parentCluster);
    // A live named folder gets 0. The temp bit of an unnamed one lets FixTempDirectories give it a
    // deleted folder's name later.
    props->SetStateFlags(named ? (fields.deleted ? kStateDeleted : 0) : kMadeUpState);
    node->SetProperties(props);
    return node;
}

// Pairs the made-up folders among the children with deleted ones that have no contents in the
// tree. A deleted folder with children is left out, since it already has contents of its own. Both
// lists are filled before the first swap, so no properties change during the sibling walk.
bool FixTempDirectories(CFileNode* folder) {
    std::vector<CFileNode*> temp, deleted;
    for (CFileNode* child = folder->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const CFATFileProperties* p = FatProps(child);
        if (p == nullptr || !p->IsDirectory()) continue;
        if (p->GetStateFlags() & kStateTemp) temp.push_back(child);
        else if ((p->GetStateFlags() & kStateDeleted) && child->GetFirstChild() == nullptr) deleted.push_back(child);
    }
    for (CFileNode* d : deleted) {
        CFATFileProperties* dp = FatProps(d);
        auto t = std::find_if(temp.begin(), temp.end(), [dp](CFileNode* n) {
            // A deleted FAT32 entry may have lost the upper 16 bits of its first cluster, so the
            // made-up folder's number is cut to its lower half for the comparison: a folder at
            // 0x31234 gives 0x1234 and matches a deleted entry that still says 0x1234.
            return (FatProps(n)->GetFirstCluster() & 0xFFFF) == dp->GetFirstCluster();
        });
        if (t == temp.end()) continue;
        CFATFileProperties* tp = FatProps(*t);
        ReleaseTrace("Replace a temp directory %s first clusternum %x with directory %s firstclusternum %x!",
                     tp->GetName(), tp->GetFirstCluster(), dp->GetName(), dp->GetFirstCluster());
        // The made-up folder's full cluster goes into the deleted entry's properties before they
        // move, so the folder keeps its true cluster under the regained name.
        dp->SetFirstCluster(tp->GetFirstCluster());
        // The contents stay where they are; the names change places, and the empty node goes with the pruning.
        (*t)->SwapProperties(d);
        // A made-up folder is renamed once at most; of two deleted entries with the same cluster
        // the first in sibling order wins.
        temp.erase(t);
    }
    return true;
}

bool BuildFATLostFiles(const FATDirSectorMap& records, FATBuildContext* c, CFileNode* collector, int count) {
    return LostFiles(records, c, collector, count, WalkKind::FAT);
}

bool BuildExFATLostFiles(const FATDirSectorMap& records, FATBuildContext* c, CFileNode* collector, int count) {
    return LostFiles(records, c, collector, count, WalkKind::ExFAT);
}

bool BuildExFATLostFilesLarge(const FATDirSectorMap& records, FATBuildContext* c, CFileNode* collector, int count) {
    return LostFiles(records, c, collector, count, WalkKind::ExFATLarge);
}

FileTreeHandle<CFileNode> CompleteFATWalk(FATBuildContext* c, const FATDirSectorMap& records, int index) {
    return FileTreeHandle<CFileNode>(Walk(c, records, nullptr, index, WalkKind::FAT));
}

FileTreeHandle<CFileNode> CompleteExFATWalk(FATBuildContext* c, const FATDirSectorMap& records,
                                            const ExFATDirMap* exFatDirs, int index) {
    return FileTreeHandle<CFileNode>(Walk(c, records, exFatDirs, index, WalkKind::ExFAT));
}

FileTreeHandle<CFileNode> CompleteExFATWalkLarge(FATBuildContext* c, const FATDirSectorMap& records,
                                                 const ExFATDirMap* exFatDirs, int index) {
    const uint32_t spc = c->SectorsPerCluster();
    // The last test lets powers of two through: 256 & 255 is 0, while 384 & 383 is 256 and is
    // refused. After a refusal CompleteBuild has no root, so it adds no raw branch either and
    // returns null.
    if (spc < kExFATLargeClusterMinSectors || spc > kMaxExFatClusterSectors || (spc & (spc - 1)) != 0) return nullptr;
    return FileTreeHandle<CFileNode>(Walk(c, records, exFatDirs, index, WalkKind::ExFATLarge));
}

FileTreeHandle<CFileNode> CompleteBuildFATTree(CFATSearchedPartitionInfo* candidate, IDIRBuildCallback* callback,
                                               const FATDirSectorMap& records, CRawFileInfoList* hits,
                                               IStorageDevice* device, int index) {
    return CompleteBuild(candidate, callback, records, hits, device, index, nullptr, false);
}

FileTreeHandle<CFileNode> CompleteBuildExFATTree(CFATSearchedPartitionInfo* candidate, IDIRBuildCallback* callback,
                                                 const FATDirSectorMap& records, CRawFileInfoList* hits,
                                                 IStorageDevice* device, int index, const ExFATDirMap* exFatDirs) {
    return CompleteBuild(candidate, callback, records, hits, device, index, exFatDirs, true);
}

FileTreeHandle<CFileNode> StartCompleteFATBuild(CompleteFATBuildRequest* request, const velta::JobRunner& runner) {
    // Cleared first, so a request used again cannot hand out its former tree.
    request->result = nullptr;
    request->done = false;
    if (request->records == nullptr) return nullptr;
    const bool ran = velta::RunJob(runner, [request] {
        CFATSearchedPartitionInfo* c = request->candidate;
        // A null candidate takes the FAT branch, where CompleteBuild returns null for it.
        request->result = c != nullptr && c->fileSystemType == kFsExFat
                              ? CompleteBuildExFATTree(c, request->callback, *request->records, request->hits,
                                                       request->device, request->partitionIndex, request->exFatDirs)
                                    .release()
                              : CompleteBuildFATTree(c, request->callback, *request->records, request->hits,
                                                     request->device, request->partitionIndex)
                                    .release();
        // Set last, so that done does not become true before the result is in place.
        request->done = true;
    });
    // Takes back the tree the job released into the request; from here the returned handle is its
    // owner. Reading the result at this point needs RunJob to return after the job is over.
    return FileTreeHandle<CFileNode>(ran ? request->result.load() : nullptr);
}
