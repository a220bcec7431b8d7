// The found-file tree of an NTFS volume read through its own master file table: the deleted-file mode's scan.
#include "NTFSVolumeTree.h"

#include <vector>

#include "CNTFSDBR.h"
#include "FileRecordView.h"
#include "MftReader.h"
#include "MultiRecordFile.h"
#include "NTFSRecordParser.h"
#include "NTFSTreeLinking.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CollectTreeNodes.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/AsciiCase.h"
#include "platform/CheckedMath.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr int64_t kFirstUserParent = 5;
constexpr int64_t kMaxKeptFileSize = 25 * (int64_t{1} << 32);  // 100 GiB
constexpr size_t kShortestCheckedName = 3;

// Why a volume gives no tree, as the user is told.
constexpr const char* kNoSectors = "the source has no sectors";
constexpr const char* kNoBootSector = "no NTFS boot sector";
constexpr const char* kUnusableRecordSize = "the boot sector gives an unusable FILE record size";
constexpr const char* kNoMft = "neither the $MFT nor its mirror could be read";
constexpr const char* kNoFiles = "no files found";

// Boot sector at start, or (only when that read fails) at its backup in the volume's last sector.
velta::Result<CNTFSDBR> ReadBootSector(IStorageDevice* device, int64_t start, int64_t totalSectors) {
    uint8_t sector[512];
    // totalSectors is the sector count minus one, as StartNTFSScan sets it: a device of 1000
    // sectors stores 999, and with start 0 the backup is read from sector 999.
    if (!device->ReadSectors(sector, static_cast<uint64_t>(start), 1) &&
        !device->ReadSectors(sector, static_cast<uint64_t>(start + totalSectors), 1)) {
        return {velta::ParseError::ReadFailure, kNoBootSector};
    }
    CNTFSDBR boot;
    if (!boot.Assign(sector)) return {velta::ParseError::BadSignature, kNoBootSector};
    return boot;
}

// Prefers the second file name attribute and falls back to the first. Parents below 5 are passed
// over: a second name with parent 3 and a first with parent 40 give 40. With -1 the caller may use
// the parent found by the parser instead.
int64_t NamesParent(const FileRecordView& view) {
    const AttributeRef second = view.Find(ntfs::kAttrFileName, 1);
    if (second && second.FileNameParent() >= kFirstUserParent) return second.FileNameParent();
    const AttributeRef first = view.Find(ntfs::kAttrFileName, 0);
    if (first && first.FileNameParent() >= kFirstUserParent) return first.FileNameParent();
    return -1;
}

// Keeps a record the way the deleted-file mode shows files.
void ProcessRecord(const MftRecordSlot& slot, IStorageDevice* device, const MftLocation& mft, uint32_t spr,
                   uint32_t spc, const CSearchedPartitionInfo& info, NTFSTreeBuildContext& context) {
    std::unique_ptr<NTFSNodeRecord> record =
        MakeNTFSNodeRecord(slot.record, slot.length, slot.sector, slot.number, device, &mft.GetRuns(), spr, spc, info);
    if (record) context.records.push_back(std::move(record));
}

}  // namespace

std::unique_ptr<NTFSNodeRecord> MakeNTFSNodeRecord(uint8_t* recordBytes, size_t length, int64_t sector, int64_t number,
                                                   IStorageDevice* device, const NTFSRunList* mftRuns, uint32_t spr,
                                                   uint32_t spc, const CSearchedPartitionInfo& info) {
    auto record = std::make_unique<NTFSNodeRecord>();
    {
        // The block ends the view's life before the same writable buffer goes to the extension
        // lookup and the parser.
        const FileRecordView view(recordBytes, length, false);
        if (!view.IsValid()) return nullptr;
        record->inUseOrDirectory = IsInUseOrDirectory(view.Data(), view.Length()) ? 1 : 0;
        record->parent = NamesParent(view);
    }
    record->recordSector = sector;
    record->recordNumber = number;

    const int64_t start = info.cluster0Sector;
    std::vector<ExtensionRecordRef> refs;
    if (mftRuns != nullptr) refs = ResolveExtensionRecords(recordBytes, length, sector, spc, start, device, *mftRuns, spr);
    int64_t parsedParent = -1;
    std::unique_ptr<CNTFSFileProperties> p;
    {
        // The file keeps a pointer to refs, so refs must outlive it; the list is read again
        // further down for the extent pairs.
        MultiRecordFile file(recordBytes, length, sector, device, &refs);
        p = ParseFileRecord(file, sector, parsedParent);
    }
    if (!p) return nullptr;
    // A negative size means the parser found none, so it is derived from the clusters. Runs of 3
    // and 5 clusters at 8 sectors each give 8 * 4096 = 32768 bytes, which is rounded up to whole
    // clusters. A product too large for 64 bits saturates, and a file then fails the size limit
    // below.
    if (p->GetFileSize() < 0) {
        if (const CompactRunList* compact = p->GetCompactRunList(); compact != nullptr && compact->residentOffset == 0) {
            std::unique_ptr<IDataRunList> list(p->CreateDataRunList());
            int64_t clusters = 0;
            if (list) {
                for (const DataRun& run : list->Runs()) clusters += run.count;
            }
            p->SetFileSize(velta::SaturatingMul(clusters, int64_t{spc} * 512));
        }
    }
    std::vector<NTFSExtentPair> pairs;
    for (const ExtensionRecordRef& r : refs) pairs.push_back({r.sector, r.recordNumber});
    p->SetExtentPairs(std::move(pairs));

    const std::string name(p->GetName(), p->GetNameLength());
    if (p->IsDirectory()) {
        if (velta::StartsWithIgnoringAsciiCase(name, "$RmMetadata") || IsTransactionDirName(name)) return nullptr;
    } else {
        const int64_t size = p->GetFileSize();
        // A file whose size is still negative, because there were no runs to derive it from, is
        // dropped here along with the empty ones.
        if (size < 1 || size > kMaxKeptFileSize) return nullptr;
        if (velta::StartsWithIgnoringAsciiCase(name, "$LogFile") || IsNTFSSystemFileName(name)) return nullptr;
        // The header check is limited to deleted files with a name of at least 3 bytes and a
        // nonzero first cluster. Other files are kept without it.
        if ((p->GetStateFlags() & kStateDeleted) && name.size() >= kShortestCheckedName && p->GetFirstCluster() != 0 &&
            !CheckDeletedFileHeader(name.data(), name.size(), p->GetFirstCluster(), size, start, spc, device, info)) {
            return nullptr;
        }
    }
    // The parent from the name attributes wins; the parser's value just fills a gap.
    if (record->parent == -1 && parsedParent != -1) record->parent = parsedParent;
    // From here the record's destructor frees the properties until a tree node takes them over.
    // The earlier returns rely on the unique_ptr instead.
    record->properties = p.release();
    return record;
}

NTFSTreeResult BuildNTFSTree(IStorageDevice* device, NTFSScanRequest& request, CSearchedPartitionInfo& info,
                             IDIRBuildCallback* callback) {
    ResetLostFilesCounter();
    const velta::Result<CNTFSDBR> boot = ReadBootSector(device, info.cluster0Sector, info.totalSectors);
    if (!boot) return {boot.error(), boot.reason()};
    if (!boot->HasUsableFileRecordSize()) return {velta::ParseError::BadGeometry, kUnusableRecordSize};
    MftLocation mft;
    if (const velta::Status located = LocateMft(device, boot.value(), info.cluster0Sector, mft); !located) {
        return {located.error(), kNoMft};
    }
    NTFSTreeBuildContext context;
    context.mft = &mft;
    // This points at a local object, so it has to be cleared before the function returns. Both
    // returns below come after that reset.
    request.context = &context;

    std::string label;
    const bool haveLabel = ReadVolumeLabelAt(device, mft.GetRecordSector(), label);

    const uint32_t spr = boot->GetFileRecordSize() / 512;
    const uint32_t spc = boot->GetSectorsPerCluster();
    if (callback != nullptr) {
        const int64_t chunks = CountMftChunks(mft.GetRuns(), spc);
        // Chunk counts are 64-bit while the callback takes an int, so the total and the position
        // are clamped alike.
        callback->BeginStep("NTFS:Reading files", static_cast<int>(std::min<int64_t>(chunks, INT32_MAX)));
    }
    MftReadHooks hooks;
    // The hooks capture locals by reference and must not be kept beyond the ReadMftRecords call in
    // this function.
    hooks.visit = [&](const MftRecordSlot& slot) { ProcessRecord(slot, device, mft, spr, spc, info, context); };
    hooks.chunkDone = [&](int64_t done) {
        if (callback == nullptr) return true;
        callback->SetPos(static_cast<int>(std::min<int64_t>(done, INT32_MAX)));
        return !IsCancelledBy(callback);
    };
    hooks.cancelled = [&] { return IsCancelledBy(callback); };
    ReadMftRecords(device, mft.GetRuns(), spr, spc, info.cluster0Sector, hooks);

    if (callback != nullptr) {
        callback->BeginStep("NTFS:Building directory tree", static_cast<int>(context.records.size()));
    }
    NTFSRecordSet set;
    // The set is passed in empty; the linking step fills it from context.records.
    CFileNode* holder = LinkNTFSDirectoryTree(set, callback, &context, info);
    CFileSystemNode* root = CreateNTFSRootNode(info.cluster0Sector, static_cast<uint8_t>(spc), 0,
                                               haveLabel && !label.empty() ? label.c_str() : nullptr);
    while (CFileNode* child = holder->GetFirstChild()) {
        // Each child is detached before it is added to the root. The holder ends up empty, so the
        // context's destructor frees the holder alone and not the tree being returned.
        CFileNode::RemoveChild(holder, child);
        root->AddChild(child);
    }
    // The node records go with the context: no node may keep pointing at one.
    std::vector<CFileNode*> nodes;
    CollectTreeNodes<CFileNode>(root, nodes);
    for (CFileNode* n : nodes) n->SetBuilderLink(nullptr);
    request.context = nullptr;
    if (root->GetFirstChild() == nullptr) {
        // The root is still a raw pointer with no owner here, so this path has to free it by hand.
        FreeFileTree(root);
        return {velta::ParseError::Corrupt, kNoFiles};
    }
    return FileTreeHandle<CFileSystemNode>(root);
}

NTFSTreeResult ScanNTFSVolume(NTFSScanRequest& request) {
    request.root = nullptr;
    NTFSTreeResult built = BuildNTFSTree(request.device, request, request.info, request.callback);
    // Tested before the result, because a cancelled build can come back as the "no files found"
    // error, and a cancelled scan must report no error.
    if (IsCancelledBy(request.callback)) return FileTreeHandle<CFileSystemNode>();
    if (!built) return built;
    // Pruning runs after the build's own test for an empty tree, so a volume whose folders hold no
    // files still counts as a success.
    PruneEmptyDirectories(built.value().get());
    // A borrowed pointer: the returned result owns the tree, and request.root is valid only while
    // the caller keeps it.
    request.root = built.value().get();
    return built;
}

NTFSTreeResult StartNTFSScan(NTFSScanRequest& request, IStorageDevice* device, IDIRBuildCallback* callback,
                             const velta::JobRunner& runner) {
    request.root = nullptr;
    if (device == nullptr || device->GetTotalSectors() == 0) return {velta::ParseError::Truncated, kNoSectors};
    // Holds the index of the last sector, not the count, which is what ReadBootSector expects when
    // it looks for the backup.
    request.info.totalSectors = static_cast<int64_t>(device->GetTotalSectors() - 1);
    request.info.cluster0Sector = 0;
    request.info.sectorsPerCluster = 1;
    request.device = device;
    request.callback = callback;
    // Checked here first so that a source without an NTFS boot sector fails before a job is
    // started. BuildNTFSTree reads the sector again for itself.
    const velta::Result<CNTFSDBR> boot = ReadBootSector(device, 0, request.info.totalSectors);
    if (!boot) return {boot.error(), boot.reason()};
    request.info.sectorsPerCluster = boot->GetSectorsPerCluster();

    // Starts as an empty tree without an error, which is what the caller gets if the job never
    // runs. The job writes into this local, so it must be finished when RunJob returns.
    NTFSTreeResult result = FileTreeHandle<CFileSystemNode>();
    velta::RunJob(runner, [&] { result = ScanNTFSVolume(request); });
    return result;
}
