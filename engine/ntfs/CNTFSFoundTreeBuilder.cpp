// The tree of an NTFS partition found by a deep scan, rebuilt from the FILE records the scan saw, with the carved
// files of its free clusters as a "Raw Files" branch.
#include "CNTFSFoundTreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "CNTFSSearchController.h"
#include "CSearchedNTFSPartitionInfo.h"
#include "FileRecordView.h"
#include "IndexBuffers.h"
#include "NTFSVolumeTree.h"
#include "NtfsAttributes.h"
#include "engine/model/CClusterUseBitMap.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CollectTreeNodes.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/SectorSalvage.h"
#include "raw/RawTreeContext.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Turns the scan's evidence into one node tree, with Run driving the steps. Accepted $MFT
// locations become contexts, and their runs a sorted list of cluster segments. The recorded FILE
// sectors are then reread in chunks, and each record kept goes to the context whose segment holds
// its sector or to the orphans. Contexts are linked first, their children moved under one root,
// and the orphans linked after them. Carved files come last, because the map of used clusters is
// drawn from the finished tree. m_chunk and m_unreadable describe the same chunk and are refilled
// together.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kRecordLookAhead = 16;
constexpr uint32_t kSectorsPerRecord = 2;
// Zeroed room behind the chunk: a record test near its end may look 16 sectors ahead.
constexpr size_t kChunkSlackBytes = 8192;

// Walks the recorded FILE records of [start, end] (end included) chunk by chunk: a chunk starts at a record and
// covers every record listed within 128 sectors of it.
class ChunkWalker {
public:
    // Keeps a reference to ranges, so the vector must outlive the walker. The end is saturated,
    // because start and total may together pass the 64-bit range.
    ChunkWalker(const std::vector<FileRecordRun>& ranges, int64_t start, int64_t total)
        : m_ranges(ranges), m_start(start), m_end(velta::SaturatingAdd(start, total)) {
        FindFirstRecordInRange();
    }

    // False at the end; otherwise chunk is the next one (length 0 when it lies past the partition).
    bool Next(RecordChunk& chunk) {
        if (m_range >= m_ranges.size()) return false;
        // The chunk starts at the record the walker stands on, and the walker moves on before the
        // chunk is filled in. With records at 1000, 1002 and so on to 1198, the first chunk is
        // 1000 to 1127 and the second starts at 1128.
        const int64_t u = SectorAt(m_range, m_k);
        if (u >= m_end) return false;
        NextRecordChunk(u);
        chunk.first = u;
        const __int128 reach = static_cast<__int128>(u) + kFoundChunkSectors;
        if (reach <= m_end) {
            chunk.length = kFoundChunkSectors;
        } else {
            // Here u is below m_end and less than 128 sectors from it, so the difference fits 32
            // bits and is at least 1.
            chunk.length = static_cast<uint32_t>(m_end - u);
        }
        return true;
    }

private:
    int64_t SectorAt(size_t r, int64_t k) const {
        // Run positions and counts can come from a saved file, so the product is taken in 128 bits
        // and capped instead of wrapping to a negative sector.
        const __int128 s = static_cast<__int128>(m_ranges[r].firstSector) + static_cast<__int128>(k) * kSectorsPerRecord;
        return s > INT64_MAX ? INT64_MAX : static_cast<int64_t>(s);
    }
    // The smallest k from k0 on whose sector is at least limit; count when none is.
    int64_t FirstAtOrAbove(size_t r, int64_t k0, int64_t limit) const {
        const FileRecordRun& run = m_ranges[r];
        const __int128 d = static_cast<__int128>(limit) - run.firstSector;
        // Rounds up to a whole record: with a run starting at 1000 and a limit of 1005, d is 5 and
        // k is 3, the record at sector 1006. A limit before the run gives 0.
        __int128 k = d <= 0 ? 0 : (d + kSectorsPerRecord - 1) / kSectorsPerRecord;
        if (k < k0) k = k0;
        return k >= run.recordCount ? run.recordCount : static_cast<int64_t>(k);
    }
    // Stops at the first record not before the partition's start. When no range has one, m_range
    // ends at the size of the list, which Next reads as the end.
    void FindFirstRecordInRange() {
        for (m_range = 0; m_range < m_ranges.size(); ++m_range) {
            if (m_ranges[m_range].recordCount <= 0) continue;
            m_k = FirstAtOrAbove(m_range, 0, m_start);
            if (m_k < m_ranges[m_range].recordCount && SectorAt(m_range, m_k) <= m_end) return;
        }
    }
    void NextRecordChunk(int64_t u) {
        // The walk only goes upward: records below this limit are passed over in later ranges too,
        // so the ranges should be listed by rising sector.
        const int64_t limit = std::min(velta::SaturatingAdd(u, kFoundChunkSectors), m_end);
        int64_t k0 = m_k + 1;
        while (m_range < m_ranges.size()) {
            const int64_t k = FirstAtOrAbove(m_range, k0, limit);
            if (k < m_ranges[m_range].recordCount) {
                m_k = k;
                return;
            }
            ++m_range;
            // The next range is searched from its first record; the index carried over belonged to
            // the range just left.
            k0 = 0;
        }
    }

    const std::vector<FileRecordRun>& m_ranges;
    int64_t m_start;
    int64_t m_end;
    size_t m_range = 0;
    int64_t m_k = 0;
};

// The plan, the progress count and the reading all filter through this test, so they agree on the
// number of chunks. The device bound also keeps the subtraction in ReadAndScanChunk from wrapping.
bool UsedChunk(const RecordChunk& chunk, int64_t end, uint64_t deviceSectors) {
    return chunk.length >= 1 && chunk.length <= kFoundChunkSectors && chunk.first < end &&
           static_cast<uint64_t>(chunk.first) < deviceSectors;
}

void SetBit(std::vector<uint32_t>& bits, uint64_t c) { bits[c / 32] |= 1u << (c % 32); }

// Bits [from, to) of the vector.
void SetRange(std::vector<uint32_t>& bits, uint64_t from, uint64_t to) {
    // Whole words are written at once where the range allows. For [30, 70), bits 30 and 31 are set
    // singly, 32 to 63 as one word, and 64 to 69 singly again. The caller has to keep the range
    // inside the vector.
    for (uint64_t c = from; c < to;) {
        if (c % 32 == 0 && to - c >= 32) {
            bits[c / 32] = UINT32_MAX;
            c += 32;
        } else {
            SetBit(bits, c++);
        }
    }
}

}  // namespace

std::vector<RecordChunk> PlanRecordChunks(const std::vector<FileRecordRun>& ranges, int64_t start, int64_t total,
                                          uint64_t deviceSectors) {
    std::vector<RecordChunk> out;
    ChunkWalker walker(ranges, start, total);
    const int64_t end = velta::SaturatingAdd(start, total);
    RecordChunk chunk;
    while (walker.Next(chunk)) {
        if (UsedChunk(chunk, end, deviceSectors)) out.push_back(chunk);
    }
    return out;
}

void MarkRunClusters(std::vector<uint32_t>& bits, uint64_t clusterCount, const std::vector<DataRun>& runs,
                     uint32_t spc, int64_t fileSize) {
    if (spc == 0) return;
    const __int128 clusterBytes = static_cast<__int128>(spc) * kSectorBytes;
    __int128 bytes = 0;
    for (const DataRun& run : runs) {
        // A file size of zero or less marks nothing, and a run without a positive length ends the
        // walk, so the runs behind it are not looked at.
        if (bytes >= fileSize || run.count <= 0) break;
        // Clusters of this run still needed to reach the file's size.
        const __int128 needed = (static_cast<__int128>(fileSize) - bytes + clusterBytes - 1) / clusterBytes;
        // Clusters allocated beyond the file's size stay unmarked. With 8 sectors per cluster and
        // a size of 10000 bytes, 3 clusters are needed, so a run of 5 marks its first 3.
        const __int128 take = std::min<__int128>(run.count, needed);
        bytes += take * clusterBytes;
        // The bytes were added before this test, so a hole uses up its share of the file's size
        // and the runs after it are cut at the right place.
        if (run.start == kSparseRunStart || run.start < 0) continue;
        const __int128 from = run.start;
        const __int128 to = std::min<__int128>(from + take, clusterCount);
        if (from < to) SetRange(bits, static_cast<uint64_t>(from), static_cast<uint64_t>(to));
    }
}

void MarkSectorCluster(std::vector<uint32_t>& bits, uint64_t clusterCount, int64_t sector, int64_t start,
                       uint32_t spc) {
    if (spc == 0 || sector < start) return;
    // With start 1000 and 8 sectors per cluster, sector 1010 falls in cluster 1. Sectors before
    // start were refused above, so the cast cannot turn a negative difference into a huge cluster.
    const uint64_t c = static_cast<uint64_t>(sector - start) / spc;
    if (c < clusterCount) SetBit(bits, c);
    if (spc == 1 && c + 1 < clusterCount) SetBit(bits, c + 1);
}

CNTFSFoundTreeBuilder::CNTFSFoundTreeBuilder() = default;
CNTFSFoundTreeBuilder::~CNTFSFoundTreeBuilder() = default;

// Tests the location against the candidate's geometry in two ways: its record must lie where its
// own first cluster starts, and its runs must end inside the partition.
bool CNTFSFoundTreeBuilder::AcceptMftCandidate(const CSearchedNTFSPartitionInfo& info, const MftLocation& location) {
    const int64_t lcn0 = location.GetRuns().VcnToLcn(0);
    if (lcn0 < 0 || location.GetRecordSector() < 0 || info.cluster0Sector < 0) return false;
    if (!IsClusterStart(static_cast<uint64_t>(location.GetRecordSector()), static_cast<uint64_t>(lcn0),
                        static_cast<uint64_t>(info.cluster0Sector), info.sectorsPerCluster)) {
        return false;
    }
    __int128 last = 0;
    for (const NTFSRun& run : location.GetRuns().Runs()) {
        if (run.lcn < 0 || run.length <= 0) continue;
        last = std::max<__int128>(last, static_cast<__int128>(run.lcn) + run.length - 1);
    }
    // The last cluster's first sector must be below the total: with 8 sectors per cluster and 800
    // sectors, cluster 99 gives 792 and passes, cluster 100 gives 800 and fails. The product is
    // 128 bits wide, as run values come from disk.
    return last * info.sectorsPerCluster < info.totalSectors;
}

void CNTFSFoundTreeBuilder::CreateContextsForCandidates(const NTFSEvidenceLists& evidence) {
    if (evidence.mftLocations == nullptr) return;
    for (const auto& location : *evidence.mftLocations) {
        if (!AcceptMftCandidate(*m_info, *location)) continue;
        auto context = std::make_unique<NTFSTreeBuildContext>();
        // The context borrows the location, so the evidence lists must stay alive for the whole
        // run. The order of the contexts also matters, as BuildSegments prefers the lower index.
        context->mft = location.get();
        m_contexts.push_back(std::move(context));
    }
    BuildSegments();
}

// Sweeps over the run boundaries by rising cluster. If context 0 holds [100, 200) and context 1
// holds [150, 300), the segments are [100, 150) and [150, 200) for context 0 and [200, 300) for
// context 1.
void CNTFSFoundTreeBuilder::BuildSegments() {
    // Boundaries of every run, then for each piece between two boundaries the first context that covers it.
    struct Event {
        int64_t cluster;
        bool opens;
        size_t context;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < m_contexts.size(); ++i) {
        for (const NTFSRun& run : m_contexts[i]->mft->GetRuns().Runs()) {
            if (run.lcn < 0 || run.length <= 0) continue;
            events.push_back({run.lcn, true, i});
            events.push_back({velta::SaturatingAdd(run.lcn, run.length), false, i});
        }
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.cluster < b.cluster; });
    // A multiset, because runs of one context may overlap: closing one of them must not close the
    // other.
    std::multiset<size_t> open;
    for (size_t e = 0; e < events.size();) {
        const int64_t at = events[e].cluster;
        for (; e < events.size() && events[e].cluster == at; ++e) {
            if (events[e].opens) {
                open.insert(events[e].context);
            } else {
                // The find succeeds because a run closes at least one cluster after it opens, so
                // its opening has been handled at an earlier boundary.
                open.erase(open.find(events[e].context));
            }
        }
        if (!open.empty() && e < events.size()) m_segments.push_back({at, events[e].cluster, *open.begin()});
    }
}

// A binary search that relies on the segments being sorted and disjoint, as the sweep leaves them.
// Null means that no accepted $MFT covers the sector.
NTFSTreeBuildContext* CNTFSFoundTreeBuilder::FindContextForSector(int64_t sector) {
    if (m_segments.empty() || sector < m_start) return nullptr;
    const int64_t cluster = (sector - m_start) / static_cast<int64_t>(m_spc);
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), cluster,
                               [](int64_t c, const Segment& s) { return c < s.firstCluster; });
    if (it == m_segments.begin()) return nullptr;
    --it;
    // The segment found is the last one starting at or before the cluster; the cluster may still
    // lie in the gap behind it.
    return cluster < it->endCluster ? m_contexts[it->context].get() : nullptr;
}

// A record with a sector that could not be read is left out, as a damaged one is.
bool CNTFSFoundTreeBuilder::RecordTouchesUnreadable(uint32_t j, uint32_t count) const {
    // Also bounded by the size of m_unreadable, so sectors without a flag count as readable.
    const uint32_t end = std::min(j + kSectorsPerRecord, std::min<uint32_t>(count, static_cast<uint32_t>(m_unreadable.size())));
    for (uint32_t i = j; i < end; ++i) {
        if (m_unreadable[i]) return true;
    }
    return false;
}

// Tests each sector of the chunk, not just the recorded ones, and sorts the records it keeps into
// contexts and orphans. A record that fails a test is passed over without ending the chunk.
void CNTFSFoundTreeBuilder::ScanFileRecordSectors(int64_t first, uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t* record = m_chunk.data() + static_cast<size_t>(j) * kSectorBytes;
        const size_t length = static_cast<size_t>(std::min(kRecordLookAhead, count - j)) * kSectorBytes;
        if (RecordTouchesUnreadable(j, count)) continue;
        if (!IsValidFileRecord(record, length) || IsExtensionRecord(record, length)) continue;
        const int64_t sector = first + j;
        NTFSTreeBuildContext* context = FindContextForSector(sector);
        if (m_onlyInMft && context == nullptr) continue;
        // This comes after the filter above on purpose: with both settings in play, records
        // outside the $MFT are still dropped, and those inside are kept but handled as orphans.
        if (!m_useMft) context = nullptr;
        // A found record carries its own number; the $MFT's runs, when they place it, say better.
        int64_t number = HasRecordNumberField(record, length) ? GetRecordNumberField(record, length) : -1;
        if (context != nullptr) {
            // The number worked out from the sector's place in the $MFT replaces the stored one;
            // -1 leaves the stored number, or -1 when the record has no such field.
            if (const int64_t n = RecordNumberFromSector(m_spc, sector, *context->mft, m_start); n != -1) number = n;
        }
        // The view lives only inside this block, so its in-place fix-up is undone before
        // MakeNTFSNodeRecord gets the same bytes.
        if (length >= 1024) {
            const FileRecordView view(record, length, false);
            if (IsSystemFile(view)) continue;
        }
        std::unique_ptr<NTFSNodeRecord> node =
            MakeNTFSNodeRecord(record, length, sector, number, m_device,
                               context != nullptr ? &context->mft->GetRuns() : nullptr, kSectorsPerRecord, m_spc, *m_info);
        if (!node) continue;
        if (context != nullptr) {
            context->records.push_back(std::move(node));
        } else {
            m_orphans.push_back(std::move(node));
        }
    }
}

// False means cancelled, not unreadable: a failed read only leaves flags in m_unreadable, and the
// build goes on.
bool CNTFSFoundTreeBuilder::ReadAndScanChunk(const RecordChunk& chunk) {
    const uint64_t deviceSectors = m_device->GetTotalSectors();
    const uint32_t length = static_cast<uint32_t>(
        std::min<uint64_t>(chunk.length, deviceSectors - static_cast<uint64_t>(chunk.first)));
    // Clears what the previous chunk left. A shorter chunk would otherwise have old records behind
    // its last sector, within reach of a test that looks ahead.
    std::memset(m_chunk.data(), 0, m_chunk.size());
    // A chunk with an unreadable sector still gives the records on the sectors around it.
    ReadSectorsKeepingReadable(m_device, m_chunk.data(), static_cast<uint64_t>(chunk.first), length, &m_unreadable);
    ScanFileRecordSectors(chunk.first, length);
    if (m_callback != nullptr && CancelRequested(m_callback->Advance(1))) return false;
    return !IsCancelledBy(m_callback);
}

void CNTFSFoundTreeBuilder::ReadFoundRecords(const std::vector<FileRecordRun>& ranges) {
    const int64_t total = m_info->totalSectors;
    const int64_t end = velta::SaturatingAdd(m_start, total);
    const uint64_t deviceSectors = m_device->GetTotalSectors();
    if (m_callback != nullptr) {
        // The chunks are walked once without reading, only to give the progress step its length.
        int64_t chunks = 0;
        ChunkWalker counter(ranges, m_start, total);
        for (RecordChunk chunk; counter.Next(chunk);) chunks += UsedChunk(chunk, end, deviceSectors) ? 1 : 0;
        m_callback->BeginStep("NTFS:Reading files", static_cast<int>(std::min<int64_t>(chunks, INT32_MAX)));
    }
    ChunkWalker walker(ranges, m_start, total);
    for (RecordChunk chunk; walker.Next(chunk);) {
        // A device that went away gives nothing more: the tree is built from the records read before it.
        if (m_device->GoneAtSector()) return;
        if (!UsedChunk(chunk, end, deviceSectors)) continue;
        if (!ReadAndScanChunk(chunk)) {
            m_stopped = true;
            return;
        }
    }
}

FileTreeHandle<CFileNode> CNTFSFoundTreeBuilder::BuildRawFilesBranch(CFileNode* root) {
    if (IsCancelledBy(m_callback) || m_rawHits == nullptr) return nullptr;
    // The vector covers the partition's clusters, whatever a stored count claims.
    const int64_t byGeometry = m_info->totalSectors / static_cast<int64_t>(m_spc);
    // Capped by the partition's own size: with 8000 sectors, 8 to a cluster, a stored count of a
    // million becomes 1000. That bounds the memory taken below.
    const uint64_t clusterCount =
        static_cast<uint64_t>(std::clamp<int64_t>(m_info->clusterCount, 0, std::max<int64_t>(byGeometry, 0)));
    std::vector<uint32_t> bits(static_cast<size_t>(clusterCount / 32 + 1), 0);
    std::unique_ptr<CClusterUseBitMap> map;
    int64_t start = 0;
    uint32_t spc = 0;
    if (root != nullptr && root->GetGeometry(&start, &spc) && spc != 0) {
        // The map is given the vector's data pointer before any bit is set, so from here on the
        // vector must not be resized and must last until BuildRAWTree returns.
        map = std::make_unique<CClusterUseBitMap>(bits.data(), start, spc, clusterCount);
        std::vector<CFileNode*> nodes;
        CollectTreeNodes<CFileNode>(root, nodes);
        for (const CFileNode* node : nodes) {
            IFileProperties* p = node->GetProperties();
            if (p == nullptr) continue;
            std::unique_ptr<IDataRunList> list(p->CreateDataRunList());
            if (list) {
                if (list->IsResident()) {
                    // For resident data the start of the first run is handled as a sector, not as
                    // a cluster.
                    if (!list->Runs().empty()) MarkSectorCluster(bits, clusterCount, list->Runs().front().start, start, spc);
                } else {
                    const std::vector<DataRun> runs(list->Runs().begin(), list->Runs().end());
                    MarkRunClusters(bits, clusterCount, runs, spc, static_cast<int64_t>(p->GetFileSize()));
                }
            }
            if (const auto* ntfs = dynamic_cast<const CNTFSFileProperties*>(p)) {
                // The cluster holding the file's own FILE record counts as used as well.
                MarkSectorCluster(bits, clusterCount, ntfs->GetRecordSector(), start, spc);
            }
        }
    }
    RawTreeContext context;
    return BuildRAWTree(&context, m_device, &m_rawHits->iterator, map.get(), m_callback);
}

FileTreeHandle<CFileNode> CNTFSFoundTreeBuilder::Run(const NTFSEvidenceLists& evidence, CSearchedPartitionInfo* info,
                                                     CRawFileInfoList* rawHits, IStorageDevice* device,
                                                     int partitionIndex, IDIRBuildCallback* callback) {
    // The member fields filled here are what the other methods work from. m_stopped is set by a
    // cancelled read and not reset, so each build needs a fresh builder, as BuildFileTree makes
    // one.
    ResetLostFilesCounter();
    m_info = dynamic_cast<CSearchedNTFSPartitionInfo*>(info);
    // A stored candidate's geometry comes from a file: nothing is divided by a cluster size no volume has.
    if (m_info == nullptr || device == nullptr || !IsUsableSectorsPerCluster(m_info->sectorsPerCluster) ||
        m_info->cluster0Sector < 0 || m_info->totalSectors <= 0) {
        return nullptr;
    }
    m_device = device;
    m_rawHits = rawHits;
    m_callback = callback;
    m_start = m_info->cluster0Sector;
    m_spc = m_info->sectorsPerCluster;
    m_onlyInMft = m_info->mftFilesOnly != 0;
    m_useMft = m_info->useMftFile != 0;
    m_chunk.assign(static_cast<size_t>(kFoundChunkSectors) * kSectorBytes + kChunkSlackBytes, 0);

    CreateContextsForCandidates(evidence);
    static const std::vector<FileRecordRun> kNoRanges;
    ReadFoundRecords(evidence.fileRecordRuns != nullptr ? *evidence.fileRecordRuns : kNoRanges);

    if (callback != nullptr && !m_stopped) {
        size_t records = m_orphans.size();
        for (const auto& context : m_contexts) records += context->records.size();
        callback->BeginStep("NTFS:Building directory tree", static_cast<int>(std::min<size_t>(records, INT32_MAX)));
    }
    NTFSRecordSet set;
    for (const auto& context : m_contexts) {
        if (m_stopped || IsCancelledBy(callback)) break;
        LinkNTFSDirectoryTree(set, callback, context.get(), *m_info);
        // The set is emptied between contexts so that records of one $MFT are not linked into the
        // tree of another.
        set.clear();
    }
    std::string label;
    const bool haveLabel = ReadVolumeLabelAt(device, m_info->mftStartSector, label);
    FileTreeHandle<CFileNode> root(CreateNTFSRootNode(m_start, static_cast<uint8_t>(m_spc), partitionIndex,
                                                      haveLabel && !label.empty() ? label.c_str() : nullptr));
    for (const auto& context : m_contexts) {
        // Each child is detached before it is added to the root, which also ends the loop, since
        // the next first child moves up.
        while (CFileNode* child = context->holder->GetFirstChild()) {
            CFileNode::RemoveChild(context->holder, child);
            root->AddChild(child);
        }
    }
    if (!m_stopped && !IsCancelledBy(callback)) {
        NTFSRecordSet orphans;
        for (const auto& record : m_orphans) orphans.insert(record.get());
        if (CFileNode* lost = LinkByParent(orphans, callback)) root->AddChild(lost);
    }
    // The node records go with the build: no node may keep pointing at one.
    std::vector<CFileNode*> nodes;
    CollectTreeNodes<CFileNode>(root.get(), nodes);
    for (CFileNode* n : nodes) n->SetBuilderLink(nullptr);
    if (!m_stopped) {
        // release passes ownership of the branch to the root. This has to follow the linking, or
        // clusters of files not yet in the tree would count as free.
        if (FileTreeHandle<CFileNode> raw = BuildRawFilesBranch(root.get())) root->AddChild(raw.release());
    }
    // Only now may the records be freed, as the links from the nodes were cleared above.
    m_contexts.clear();
    m_orphans.clear();
    m_segments.clear();

    // Returning null lets the root handle free the partial tree.
    if (m_stopped || IsCancelledBy(callback)) return nullptr;
    if (root->GetFirstChild() != nullptr) PruneEmptyDirectories(root.get());
    // Tested again after pruning, which can leave the root with no child at all.
    if (root->GetFirstChild() == nullptr) return nullptr;
    return root;
}
