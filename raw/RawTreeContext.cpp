// Builds the "Raw Files" tree from a scan's hits, measuring over the device those the scan left without a length.
#include "RawTreeContext.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "AnalyserCalls.h"
#include "RawArchiveMembers.h"
#include "RawAnalyserRegistry.h"
#include "SectorWindowReader.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IIsClusterUsed.h"
#include "engine/model/RawFileType.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Turns the hits of a scan into a tree of nodes: a root, a folder for a type once its first file
// appears, and below that the files themselves or groups of 300. BuildRAWTree makes the root, then
// walks the hits, drops those it cannot use, settles a length for the rest and passes them to
// AddRawFileNode. Counts and folders are kept in the RawTreeContext by type code and are not
// reset, so a context serves one build. FinishRawGroups runs last because the newest group's name
// depends on the final count. StartRAWTreeBuild runs the same build directly or as a job.
constexpr uint16_t kFolderAttributes = 0x10;
constexpr uint16_t kFileAttributes = 0x20;
constexpr const char* kRootName = "Raw Files";
constexpr const char* kStepText = "Building RAW file tree.";

// The caller owns the result and hands it to a node. If filling fails, the unique_ptr frees the
// properties and null comes back.
CRAWFileProperties* MakeProperties(const CRawFileInfo& run, uint16_t attributes, const char* name) {
    std::unique_ptr<CRAWFileProperties> properties(CreateRAWFileProperties());
    if (!properties || !CRawFileInfo::FillFileProperties(run, properties.get())) return nullptr;
    properties->SetAttributes(attributes);
    properties->SetName(name);
    return properties.release();
}

CFileNode* CreateRawFolderNode(const char* name) {
    CRawFileInfo none;
    none.startSector = UINT64_MAX;  // the run {-1, 0} of a folder
    none.size = 0;
    CRAWFileProperties* properties = MakeProperties(none, kFolderAttributes, name);
    if (properties == nullptr) return nullptr;
    CFileNode* node = CreateFileNode();
    node->SetProperties(properties);
    return node;
}

bool CreateRawRoot(RawTreeContext* ctx) {
    CRawFileInfo none;
    none.startSector = UINT64_MAX;
    CRAWFileProperties* properties = MakeProperties(none, kFolderAttributes, kRootName);
    if (properties == nullptr) return false;
    properties->SetStateFlags(kStateUnsortedBelow);
    CFileSystemNode* root = CreateFileSystemNode();
    root->SetProperties(properties);
    root->SetGeometry(0, 1);
    root->SetFileSystemType(kFsRaw);
    // The context changes only here, after the last step that can return false, so a failed call
    // leaves root and built as they were.
    ctx->root = root;
    ctx->built = 1;
    return true;
}

RawFileTypeRow TypeRow(uint32_t type) { return ReadRawFileTypeRow(type); }

// Stops at the first zero or at size, so a field that fills its array without a terminator is
// still read within bounds.
std::string FieldText(const char* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return std::string(field, n);
}

// Storing the folder by type code lets the type's later files find it. On failure the slot stays
// null, and the type's next file tries again.
CFileNode* CreateTypeFolder(uint32_t type, RawTreeContext* ctx) {
    const RawFileTypeRow row = TypeRow(type);
    std::string name = FieldText(row.description, sizeof row.description);
    if (name.empty()) name = FieldText(row.extension, sizeof row.extension);
    CFileNode* folder = CreateRawFolderNode(name.c_str());
    if (folder == nullptr) return nullptr;
    ctx->root->AddChild(folder);
    ctx->typeFolders[type] = folder;
    return folder;
}

std::string FormatGroupName(int first, int last) {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d", first, last);
    return text;
}

// The type code indexes the context's vectors unchecked, so callers must first compare it with
// kRawFileTypeRows, as BuildRAWTree does. The count rises before the name is built, so a type's
// first file is FILE001; three digits are only a minimum, and the thousandth is FILE1000.
CFileNode* MakeRawFileNode(const CRawFileInfo& file, RawTreeContext* ctx) {
    const uint32_t type = file.typeCode;
    if (ctx->typeFolders[type] == nullptr && CreateTypeFolder(type, ctx) == nullptr) return nullptr;
    ctx->fileCounts[type] += 1;
    char name[64];
    const RawFileTypeRow row = TypeRow(type);
    std::snprintf(name, sizeof name, "FILE%03d.%s", ctx->fileCounts[type], FieldText(row.extension, sizeof row.extension).c_str());
    CRAWFileProperties* properties = MakeProperties(file, kFileAttributes, name);
    if (properties == nullptr) return nullptr;
    CFileNode* node = CreateFileNode();
    node->SetProperties(properties);
    return node;
}

// The type folder that holds 300 files becomes the group 1-300 inside a new folder of the same name.
bool MoveFilesIntoFirstGroup(RawTreeContext* ctx, uint32_t type) {
    CFileNode* old = ctx->typeFolders[type];
    std::string name = old->GetProperties()->GetName();
    // Made before the old folder is detached, so a failure here leaves the tree as it was.
    CFileNode* fresh = CreateRawFolderNode(name.c_str());
    if (fresh == nullptr) return false;
    CFileNode::RemoveChild(ctx->root, old);
    static_cast<CRAWFileProperties*>(old->GetProperties())->SetName(FormatGroupName(1, kRawFilesPerGroup).c_str());
    ctx->root->AddChild(fresh);
    fresh->AddChild(old);
    // Later groups must go beside the first one, so the type's slot now points to the new outer
    // folder.
    ctx->typeFolders[type] = fresh;
    return true;
}

// Files 1 to 300 go straight into the type folder, and number 300 turns that folder into the group
// 1-300. From 301 on, a file goes into the newest group; 301, 601 and so on open a new one, since
// (301 - 1) % 300 is 0.
void AddRawFileNode(const CRawFileInfo& file, RawTreeContext* ctx) {
    CFileNode* node = MakeRawFileNode(file, ctx);
    if (node == nullptr) return;
    const int n = ctx->fileCounts[file.typeCode];
    CFileNode* folder = ctx->typeFolders[file.typeCode];
    if (n <= static_cast<int>(kRawFilesPerGroup)) {
        folder->AddChild(node);
        if (n == static_cast<int>(kRawFilesPerGroup)) MoveFilesIntoFirstGroup(ctx, file.typeCode);
        return;
    }
    if ((n - 1) % static_cast<int>(kRawFilesPerGroup) == 0) {
        CFileNode* group = CreateRawFolderNode(FormatGroupName(n, n + kRawFilesPerGroup - 1).c_str());
        if (group == nullptr) {
            // The node hangs in no folder yet, so nothing else would free it.
            FreeFileTree(node);
            return;
        }
        folder->AddChild(group);
    }
    // The first child is taken as the newest group, which relies on AddChild putting a new child
    // in front; FinishRawGroups counts on the same order.
    folder->GetFirstChild()->AddChild(node);
}

void FinishRawGroups(RawTreeContext* ctx) {
    for (uint32_t type = 0; type < kRawFileTypeRows; ++type) {
        const int n = ctx->fileCounts[type];
        if (n <= static_cast<int>(kRawFilesPerGroup) || ctx->typeFolders[type] == nullptr) continue;
        CFileNode* newest = ctx->typeFolders[type]->GetFirstChild();
        if (newest == nullptr) continue;
        // A group is named for a full 300 when it opens, so the last one gets its real end here.
        // With 650 files, 649 / 300 * 300 + 1 gives 601, and "601-900" becomes "601-650"; with 600
        // files the name stays "301-600".
        const int first = (n - 1) / static_cast<int>(kRawFilesPerGroup) * static_cast<int>(kRawFilesPerGroup) + 1;
        static_cast<CRAWFileProperties*>(newest->GetProperties())->SetName(FormatGroupName(first, n).c_str());
    }
    ctx->finished = 1;
}

// Only the start sector is looked up, so a file that begins in a free cluster and runs into a used
// one is kept. Without a map no hit counts as used.
bool InUsedCluster(IIsClusterUsed* clusterMap, const CRawFileInfo& hit) {
    return clusterMap != nullptr && clusterMap->IsClusterUsed(static_cast<int64_t>(hit.startSector));
}

bool IsCustomType(uint32_t type) { return type >= kFirstCustomType && type < kRawFileTypeRows; }

// Every hit's start sector, sorted: a custom signature states no length, so its file runs to the next file found.
std::vector<uint64_t> HitStarts(IIterator* hits) {
    std::vector<uint64_t> starts;
    if (hits == nullptr) return starts;
    for (hits->First(); !hits->IsDone(); hits->Next()) {
        // Hits of types that are not selected or that lie in used clusters are listed too, so they
        // also end a custom file before them.
        if (const CRawFileInfo* hit = hits->CurrentItem()) starts.push_back(hit->startSector);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Up to the next hit's start, at most max bytes (the device end bounds it later).
uint64_t LengthToNextHit(const std::vector<uint64_t>& starts, uint64_t startSector, uint64_t max) {
    // upper_bound passes over the hit's own start and duplicates of it, so the distance is at
    // least one sector: with starts 100, 100 and 108, a hit at 100 gets 8 sectors.
    const auto next = std::upper_bound(starts.begin(), starts.end(), startSector);
    if (next == starts.end()) return max;
    const uint64_t sectors = *next - startSector;
    // Comparing in sectors keeps the multiplication from overflowing when the next hit is very far
    // away.
    return sectors > max / kSectorSize ? max : sectors * kSectorSize;
}

}  // namespace

RawTreeContext::RawTreeContext() : fileCounts(kRawFileTypeRows, 0), typeFolders(kRawFileTypeRows, nullptr) {}

int CountHitsOutsideUsedClusters(IIterator* hits, IIsClusterUsed* clusterMap) {
    if (hits == nullptr) return 0;
    int count = 0;
    for (hits->First(); !hits->IsDone(); hits->Next()) {
        const CRawFileInfo* hit = hits->CurrentItem();
        if (hit != nullptr && !InUsedCluster(clusterMap, *hit)) ++count;
    }
    return count;
}

FileTreeHandle<CFileNode> BuildRAWTree(RawTreeContext* ctx, IStorageDevice* device, IIterator* hits,
                                       IIsClusterUsed* clusterMap, IDIRBuildCallback* callback) {
    const CScanSettings* settings = GetScanSettings();
    if (ctx == nullptr || settings->recoverRaw == 0) return nullptr;
    if (!CreateRawRoot(ctx)) return nullptr;
    const uint64_t max = settings->maxRawFileSize > 0 ? static_cast<uint64_t>(settings->maxRawFileSize) : 0;
    std::vector<bool> selected(kRawFileTypeRows, false);
    for (uint32_t code : settings->selectedRawTypes) {
        if (code < kRawFileTypeRows) selected[code] = true;
    }
    // The users' signatures are asked whenever the selection builds their analyser; their types follow it.
    if (SelectionUsesCustomSignatures(settings->selectedRawTypes)) {
        for (uint32_t code = kFirstCustomType; code < kRawFileTypeRows; ++code) selected[code] = true;
    }
    // The iterator has a single position, so this walk and the count for BeginStep must each
    // finish before the main loop starts it again.
    const std::vector<uint64_t> starts = HitStarts(hits);
    // Without a device the total is 0, so the start sector check below drops each hit and the root
    // stays empty.
    const uint64_t deviceSectors = device != nullptr ? device->GetTotalSectors() : 0;
    // Held until the function returns, because SectorWindowReader gives no bytes to a thread that
    // neither holds the lease nor helps its holder.
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    const RawAnalyserList& registry = GetRawAnalyserRegistry();
    // The hits come in the order the scan found them, so an archive is met before its members.
    RawArchiveMembers archives;

    if (callback != nullptr) callback->BeginStep(kStepText, CountHitsOutsideUsedClusters(hits, clusterMap));
    if (hits != nullptr) {
        for (hits->First(); !hits->IsDone(); hits->Next()) {
            if (callback != nullptr) callback->IsCancelled();
            CRawFileInfo* hit = hits->CurrentItem();
            // Type codes index the tables; a damaged scan state can hold any value.
            if (hit == nullptr || hit->typeCode >= kRawFileTypeRows || !selected[hit->typeCode]) continue;
            if (InUsedCluster(clusterMap, *hit)) continue;
            // A hit never runs past the device's last sector.
            if (hit->startSector >= deviceSectors) continue;
            if (archives.IsMember(*hit)) continue;
            // The start lies below deviceSectors, so the subtraction cannot wrap: a hit at sector
            // 990 of 1000 has room for 10 sectors.
            const uint64_t room = (deviceSectors - hit->startSector) * kSectorSize;
            // A size the scan recorded is limited only by room; max applies to lengths worked out
            // below.
            uint64_t length = hit->size;
            // A custom type this process never registered (a hit of a loaded scan state) has no name to show.
            if (IsCustomType(hit->typeCode) && TypeRow(hit->typeCode).extension[0] == 0) continue;
            if (length == 0 && hit->analyserCode == kNoAnalyserCode && IsCustomType(hit->typeCode)) {
                length = LengthToNextHit(starts, hit->startSector, max);
            } else if (length == 0) {
                if (hit->analyserCode == kNoAnalyserCode) continue;
                IRawFileAnalyser* analyser = FindRawAnalyser(registry, hit->analyserCode);
                if (analyser == nullptr || !lease.Held()) continue;
                if (!CallDetermineLength(*analyser, *hit, device)) continue;
                length = hit->size;
                // The measured length was left in the scan's own hit. Clearing it makes a later
                // build over the same hits measure again, rather than take the number as recorded
                // and pass by the max limit.
                hit->size = 0;
                if (length > max && !RawAnalyserKeepsLongLength(analyser->typeCode)) length = max;
            }
            if (length > room) length = room;
            // A max of 0 also ends here: custom files get length 0, and so do measured ones unless
            // their analyser keeps long lengths.
            if (length == 0) continue;
            archives.NoteArchive(*hit, hit->startSector * kSectorSize + length);
            // The final length goes into a copy, so the scan's hit keeps its own size.
            CRawFileInfo file;
            file.startSector = hit->startSector;
            file.size = length;
            file.typeCode = hit->typeCode;
            AddRawFileNode(file, ctx);
            // Cancelling only leaves the loop: the groups still get their final names, the step is
            // ended and the partial tree is returned.
            if (callback != nullptr && CancelRequested(callback->Advance(1))) break;
        }
    }
    FinishRawGroups(ctx);
    if (callback != nullptr) callback->EndStep();
    return FileTreeHandle<CFileNode>(ctx->root);
}

FileTreeHandle<CFileNode> StartRAWTreeBuild(IDIRBuildCallback* callback, IIsClusterUsed* clusterMap,
                                            RawTreeContext* ctx, IStorageDevice* device, IIterator* hits, int threaded,
                                            const velta::JobRunner& runner) {
    if (ctx == nullptr) return nullptr;
    if (threaded == 0) return BuildRAWTree(ctx, device, hits, clusterMap, callback);
    ctx->device = device;
    ctx->iterator = hits;
    ctx->clusterMap = clusterMap;
    ctx->callback = callback;
    ctx->done = 0;
    // The lease belongs to a thread, so it is taken inside the job, where the reading happens. The
    // job releases its handle, which would otherwise free the tree on the way out; the return
    // below wraps ctx->root in a new one.
    const bool ran = velta::RunJob(runner, [ctx] {
        BuildRAWTree(ctx, ctx->device, ctx->iterator, ctx->clusterMap, ctx->callback).release();
        ctx->done = 1;
    });
    return FileTreeHandle<CFileNode>(ran ? ctx->root : nullptr);
}
