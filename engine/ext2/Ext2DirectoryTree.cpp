// Builds the Ext2/Ext3 tree from an inode walk, then links folders by ".." and names files by directory entries.
#include "Ext2DirectoryTree.h"

#include <ctime>
#include <memory>
#include <stdexcept>

#include "CExt2BlockMap.h"
#include "CExt2DirIterator.h"
#include "CExt2FileSystem.h"
#include "CExt2InodeCursor.h"
#include "Ext2Errors.h"
#include "engine/model/CClusterUseBitMap.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "platform/Log.h"
#include "raw/RawTreeContext.h"
#include "storage/device/IStorageDevice.h"

using namespace ext2fmt;

namespace {

// Turns a volume's inode table into a tree of file nodes. InodeWalk makes a node for each usable
// inode and parks it in the request: files by their own inode number, directories by the number of
// their parent. BuildExt2DirectoryTree then moves the nodes under their folders and puts what is
// left under the root, so the walk must be complete before linking starts. The two Run functions
// do this inside a job and pass input and result through the request; the found-partition build
// also marks used blocks and adds a raw tree.
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

CExt2FileProperties* Ext2Props(const CFileNode* node) {
    // The cast is unchecked: it holds only for nodes that were given CExt2FileProperties, as those
    // made here are.
    return node != nullptr ? static_cast<CExt2FileProperties*>(node->GetProperties()) : nullptr;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last and lets one formula give the day
    // of the year. For 2000-03-01 the era is 5 and the day in it 0, so the result is 5 × 146097 -
    // 719468 = 11017.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CFileNode* NewNode(CExt2FileProperties* props) {
    CFileNode* node = CreateFileNode();
    node->SetProperties(props);
    return node;
}

// The inode's data blocks as runs, stopping at the first hole; a sparse file gets none.
void MakeExt2RunList(const CExt2Inode& inode, Ext2TreeBuildRequest* request, CExt2FileProperties* props) {
    if (inode.IsSparse()) return;
    const CExt2FileSystem* fs = inode.FileSystem();
    auto list = std::make_unique<CExt2DataRunList>();
    CExt2BlockMap map(inode);
    // No file holds more blocks than the volume has.
    const uint64_t blocks = std::min<uint64_t>(inode.BlockCount(), fs->SuperBlock().BlockCount());
    for (uint64_t i = 0; i < blocks; ++i, ++map) {
        const uint64_t b = map.GetBlock();
        if (b == 0) break;
        const DataRun run{static_cast<int64_t>(b), 1};
        if (list->GetRunCount() == 0) list->AppendRun(run);
        else list->AddRun(run);
        // One bit a block: block 70 is bit 6 of word 2. The size test skips blocks beyond the
        // volume and also everything when no bitmap was asked for, as the vector is then empty.
        // Directory blocks are not marked, because directories get no run list.
        if (b / 32 < request->usedBlocks.size()) request->usedBlocks[b / 32] |= 1u << (b % 32);
    }
    // An inode without blocks keeps no run list at all; otherwise the properties take ownership of
    // it.
    if (list->GetRunCount() != 0) props->TakeRunList(list.release());
}

CExt2FileProperties* MakeExt2Properties(const CExt2Inode& inode, Ext2TreeBuildRequest* request) {
    auto props = std::make_unique<CExt2FileProperties>();
    char name[32];
    std::snprintf(name, sizeof name, "Inode_%x", inode.Number());
    props->SetName(name);
    // The cast makes stamps with the top bit set negative, and TimeFromExt2 turns those into 0.
    props->SetTimes(TimeFromExt2(static_cast<int32_t>(inode.ChangeTime())),
                    TimeFromExt2(static_cast<int32_t>(inode.ModificationTime())),
                    TimeFromExt2(static_cast<int32_t>(inode.AccessTime())));
    props->SetFileSize(inode.SizeField());
    props->SetInodeNumber(inode.Number());
    props->SetStateFlags(inode.DeletionTime() != 0 ? kStateDeleted : 0);
    if (inode.IsDirectory()) {
        props->SetAttributes(kAttrDirectory);
    } else {
        props->SetAttributes(inode.IsSparse() ? kAttrSparse : 0);
        MakeExt2RunList(inode, request, props.get());
    }
    return props.release();
}

void ProcessInode(const CExt2Inode& inode, Ext2TreeBuildRequest* request) {
    if (inode.IsDirectory()) {
        CFileNode* node = NewNode(MakeExt2Properties(inode, request));
        RecordDirectoryNames(inode, Ext2Props(node));
        // Filed under the parent's number, not its own, so that linking can fetch all children of
        // a directory with one equal_range.
        request->directories.emplace(ParentOf(inode), node);
        return;
    }
    // Tested before the node is made, so a number already present does not create a node nobody
    // holds.
    if (request->files.count(inode.Number()) == 0) {
        request->files.emplace(inode.Number(), NewNode(MakeExt2Properties(inode, request)));
    }
}

void InodeWalk(Ext2TreeBuildRequest* request, const CExt2FileSystem& fs, IDIRBuildCallback* callback) {
    const CExt2SuperBlock& sb = fs.SuperBlock();
    if (callback != nullptr) callback->BeginStep("Reading files", static_cast<int>(fs.GroupCount()));
    // Inode 0 lies in no group: a superblock that names it as the first inode starts the walk at 1.
    const uint32_t first = std::max<uint32_t>(1, std::min(sb.FirstInode(), kGoodOldFirstInode));
    const uint32_t perGroup = sb.InodesPerGroup();
    CExt2InodeCursor cursor(&fs, first);
    uint32_t previousGroup = 0;
    // n has 64 bits so that the loop also ends for an inode count of UINT32_MAX. The cursor steps
    // in the loop header and so stays level with n through every continue.
    for (uint64_t n = first; n <= sb.InodeCount(); ++n, ++cursor) {
        CExt2Inode inode(&fs);
        bool read = false;
        try {
            inode = *cursor;
            read = true;
        } catch (const CExt2Exception&) {
            // This inode's piece of the table is unreadable: it reads as unused, the walk goes on.
        }
        if (callback != nullptr) {
            // Inode numbers start at 1: with 8192 inodes a group, inode 8192 is still in group 0
            // and 8193 opens group 1. Progress moves only when a group boundary is crossed.
            const uint32_t group = static_cast<uint32_t>((n - 1) / perGroup);
            if (group != previousGroup) {
                previousGroup = group;
                callback->Advance(1);
            }
            // Asked for every inode, before unused ones are skipped, so a long empty stretch can
            // be cancelled too.
            if (CancelRequested(callback->IsCancelled())) request->cancelled = true;
            if (request->cancelled) return;
        }
        // Links, devices, FIFOs and sockets are left out, as other recovery tools leave them out: a fast link's
        // target text lies where block pointers would and must never be read as block numbers.
        if (!read || inode.Mode() == 0 || inode.HoldsNoFileData()) continue;
        // Extent trees and inline data sit where the block pointers would: following them as pointers would
        // recover wrong bytes, so such inodes are left out and counted.
        if (inode.UsesUnreadMapping()) {
            ++request->unreadInodes;
        } else if (inode.HasValidBlocks()) {
            ProcessInode(inode, request);
        }
    }
}

bool IsAncestor(const CFileNode* candidate, const CFileNode* node) {
    // Starts at node itself, so a node counts as its own ancestor. The climb ends because the
    // linking below refuses any link that would close a loop.
    for (const CFileNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == candidate) return true;
    }
    return false;
}

void TakeName(CFileNode* node, const std::map<uint32_t, std::string>& names) {
    CExt2FileProperties* props = Ext2Props(node);
    auto it = names.find(props->GetInodeNumber());
    // An inode the directory does not list, or lists with an empty name, keeps the name it has.
    if (it != names.end() && !it->second.empty()) props->SetName(it->second);
}

bool BuildExt2DirectoryTree(Ext2TreeBuildRequest* request, CFileSystemNode* root, IDIRBuildCallback* callback) {
    auto& dirs = request->directories;
    if (callback != nullptr) callback->BeginStep("Building directory tree...", static_cast<int>(dirs.size()));
    for (auto& [parent, d] : dirs) {
        if (callback != nullptr) {
            callback->Advance(1);
            if (CancelRequested(callback->IsCancelled())) return false;
        }
        CExt2FileProperties* dp = Ext2Props(d);
        // The directories whose parent entry names d's inode number.
        auto range = dirs.equal_range(dp->GetInodeNumber());
        for (auto it = range.first; it != range.second; ++it) {
            CFileNode* c = it->second;
            // Damaged directories can name each other as parent. If 12 names 15 and 15 names 12,
            // node 12 goes under 15 first; the reverse link is then refused, since 15 is already
            // above 12.
            if (c == d || IsAncestor(c, d)) continue;
            d->AddChild(c);
            TakeName(c, dp->ChildNames());
        }
        for (const auto& [inode, name] : dp->ChildNames()) {
            auto file = request->files.find(inode);
            if (file == request->files.end()) continue;
            d->AddChild(file->second);
            if (!name.empty()) Ext2Props(file->second)->SetName(name);
            // The first directory that lists a file gets it. Removing it here means a further hard
            // link in another directory finds nothing, so no node gets two parents.
            request->files.erase(file);
        }
        dp->ReleaseChildNames();
    }
    for (auto& entry : dirs) Ext2Props(entry.second)->ReleaseChildNames();
    for (auto it = dirs.begin(); it != dirs.end();) {
        // Linked directories now belong to their parent's node; only those without a parent stay
        // in the map.
        it = it->second->GetParent() != nullptr ? dirs.erase(it) : std::next(it);
    }
    CExt2FileProperties* rootProps = Ext2Props(root);
    // Top-level directories end up here, because the root inode usually lies before the walk's
    // first inode and has no node in the map. So do directories whose parent was not recovered;
    // these keep their inode name unless the root lists them.
    for (auto& entry : dirs) {
        root->AddChild(entry.second);
        TakeName(entry.second, rootProps->ChildNames());
    }
    dirs.clear();
    // Files that no recovered directory claimed, which includes those lying directly in the root
    // directory.
    for (auto& [inode, file] : request->files) {
        root->AddChild(file);
        TakeName(file, rootProps->ChildNames());
    }
    request->files.clear();
    rootProps->ReleaseChildNames();
    return true;
}

// Everything the build made, linked or not, with its properties.
void FreeBuild(Ext2TreeBuildRequest* request, CFileSystemNode* root) {
    FreeFileTree(root);
    for (auto& entry : request->directories) {
        if (entry.second->GetParent() == nullptr) FreeFileTree(entry.second);
    }
    for (auto& entry : request->files) FreeFileTree(entry.second);
    request->directories.clear();
    request->files.clear();
    request->usedBlocks.clear();
}

// The reasons a file system does not open, as the probe tells them.
const char* OpenFailureText(const std::exception& e) {
    // The message follows the exception's dynamic type; whatever matches none of the three, such
    // as std::range_error, gets the last text.
    if (dynamic_cast<const CExt2BadSuperBlock*>(&e) != nullptr)
        return "no acceptable superblock, or the file system is larger than the device";
    if (dynamic_cast<const CExt2BadGroupDescriptor*>(&e) != nullptr) return "no acceptable group-descriptor table";
    if (dynamic_cast<const CExt2ReadSectorError*>(&e) != nullptr) return "the superblock cannot be read";
    return "a block lies beyond the device";
}

void NoteUnreadFeatures(Ext2TreeBuildRequest* request, IStorageDevice* device) {
    uint8_t bytes[kSuperBlockBytes];
    // Read apart from opening the file system, so the feature names are known even when opening
    // fails.
    if (device == nullptr || !device->ReadSectors(bytes, request->superblockSector, 2)) return;
    const CExt2SuperBlock stored(bytes);
    // Without the magic number the feature bits would be arbitrary data.
    if (stored.Magic() == kSuperBlockMagic) request->unreadFeatures = UnreadExt2Features(stored);
}

}  // namespace

FILETIME TimeFromExt2(int32_t seconds) {
    // Zero means no time is recorded, and negative values are treated the same way.
    if (seconds <= 0) return 0;
    const time_t t = seconds;
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // The local calendar fields are counted as if they were UTC, so the result holds local
    // wall-clock time. In a zone one hour ahead, 3600 becomes 02:00 and counts as 7200 seconds
    // since 1970.
    const int64_t days = DaysFromCivil(local.tm_year + 1900ll, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday));
    const int64_t since1970 = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const int64_t since1601 = since1970 + kSecondsFrom1601To1970;
    return since1601 > 0 ? static_cast<FILETIME>(since1601) * kFileTimeTicksPerSecond : 0;
}

void RecordDirectoryNames(const CExt2Inode& directory, CExt2FileProperties* properties) {
    for (CExt2DirIterator it(directory); !it.IsEnd(); it.Advance()) {
        RunExt2Step(
            [&] {
                const CExt2DirEntry entry = it.Entry();
                // The return leaves only this entry's step; the loop goes on. The two dot entries
                // stand for the directory itself and its parent, not for children.
                if (!entry.HasValidBlocks() || entry.Name() == "." || entry.Name() == "..") return;
                // Keyed by inode number: when one directory holds two links to the same inode, the
                // later name replaces the earlier.
                properties->ChildNames()[entry.Number()] = entry.Name();
            },
            false);
    }
}

uint32_t ParentOf(const CExt2Inode& directory) {
    // The answer whenever no usable second entry is found, which leads the directory to the tree's
    // root.
    uint32_t parent = kRootInode;
    RunExt2Step(
        [&] {
            CExt2DirIterator it(directory);
            if (it.IsEnd()) return;
            // The parent is taken by position: Ext2 directories begin with "." and then "..", and
            // the name is not compared.
            it.Advance();
            if (it.IsEnd()) return;
            const CExt2DirEntry entry = it.Entry();
            if (entry.HasValidBlocks()) parent = entry.Number();
        },
        false);
    return parent;
}

CFileSystemNode* MakeExt2Root(const CExt2FileSystem& fs) {
    const CExt2SuperBlock& sb = fs.SuperBlock();
    std::string name = sb.IsExt3() ? "Ext3" : "Ext2";
    std::string label = sb.VolumeName();
    if (!label.empty()) {
        for (char& ch : label) {
            const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
            // Each byte that is not an ASCII letter or digit becomes an underscore: "my disk" on
            // Ext3 gives "Ext3(my_disk)", and a two-byte UTF-8 letter gives two underscores.
            if (!alnum) ch = '_';
        }
        name += "(" + label + ")";
    }
    CFileSystemNode* root = CreateFileSystemNode();
    auto* props = CreateExt2FileProperties();
    props->SetName(name);
    props->SetAttributes(kAttrDirectory);
    root->SetProperties(props);
    root->SetFileSystemType(sb.IsExt3() ? kFsExt3 : kFsExt2);
    root->SetGeometry(fs.PartitionStart(), fs.SectorsPerBlock());
    RunExt2Step(
        [&] {
            CExt2Inode inode(&fs);
            inode.Load(kRootInode);
            // These names serve the final step of BuildExt2DirectoryTree. If the root directory
            // cannot be used, the tree is still built, but its top-level entries keep their inode
            // names.
            if (inode.HasValidBlocks() && !inode.UsesUnreadMapping()) RecordDirectoryNames(inode, props);
        },
        false);
    return root;
}

FileTreeHandle<CFileSystemNode> MakeExt2Tree(Ext2TreeBuildRequest* request, const CExt2FileSystem& fs,
                                             IDIRBuildCallback* callback, bool markUsedBlocks) {
    // The containers are emptied for a new build, but the cancelled flag is not: a request that
    // arrives with it set yields no tree.
    request->callback = callback;
    request->files.clear();
    request->directories.clear();
    request->usedBlocks.clear();
    CFileSystemNode* root = MakeExt2Root(fs);
    // Rounded up to whole 32-bit words, in 64 bits so that the addition cannot wrap: 100 blocks
    // need 4 words.
    if (markUsedBlocks) request->usedBlocks.assign((fs.SuperBlock().BlockCount() + 31ull) / 32, 0);
    RunExt2Step([&] { InodeWalk(request, fs, callback); }, true);
    if (!request->cancelled && BuildExt2DirectoryTree(request, root, callback))
        return FileTreeHandle<CFileSystemNode>(root);
    FreeBuild(request, root);
    return nullptr;
}

FileTreeHandle<CFileSystemNode> RunExt2TreeBuilder(IStorageDevice* device, IDIRBuildCallback* callback,
                                                   Ext2TreeBuildRequest* request, const velta::JobRunner& runner) {
    // All inputs go into the request because the job captures nothing but its pointer; the request
    // must therefore live until the job has finished.
    request->device = device;
    request->callback = callback;
    request->superblockSector = kPrimarySuperBlockSector;
    request->markUsedBlocks = false;
    request->result = nullptr;
    request->done = false;
    const bool ran = velta::RunJob(runner, [request] {
        NoteUnreadFeatures(request, request->device);
        std::unique_ptr<CExt2FileSystem> fs;
        try {
            fs = std::make_unique<CExt2FileSystem>(request->device, request->superblockSector);
        } catch (const CExt2Exception& e) {
            request->openFailure = OpenFailureText(e);
        } catch (const std::range_error& e) {
            request->openFailure = OpenFailureText(e);
        }
        // The result travels as a raw pointer, which the handle built after the job owns again. It
        // stays null when opening failed or the build was cancelled.
        if (fs) request->result = MakeExt2Tree(request, *fs, request->callback, request->markUsedBlocks).release();
        request->done = true;
    });
    // The result is read only when the job ran.
    return FileTreeHandle<CFileSystemNode>(ran ? static_cast<CFileSystemNode*>(request->result.load()) : nullptr);
}

FileTreeHandle<CFileSystemNode> MakeExt2FoundPartitionTree(Ext2TreeBuildRequest* request) {
    const CExt2FileSystem& fs = *request->fileSystem;
    FileTreeHandle<CFileSystemNode> root = MakeExt2Tree(request, fs, request->callback, true);
    if (root == nullptr) return nullptr;
    CExt2FileProperties* props = Ext2Props(root.get());
    // The shown number starts at 1: index 0 gives a name such as "1 Ext3(data)".
    props->SetName(std::to_string(request->partitionIndex + 1) + " " + props->GetName());
    const uint64_t blocks = fs.SuperBlock().BlockCount();
    // The bitmap must have a bit for each block it is said to cover; if it is too short, or there
    // are no hits, the plain tree is the result.
    if (request->hits == nullptr || request->usedBlocks.size() * 32 < blocks) return root;
    // Works on the request's own vector, which must not change while the raw tree is being built.
    CClusterUseBitMap used(request->usedBlocks.data(), fs.PartitionStart(), fs.SectorsPerBlock(), blocks);
    RawTreeContext context;
    if (FileTreeHandle<CFileNode> raw =
            BuildRAWTree(&context, fs.Device(), &request->hits->iterator, &used, request->callback)) {
        root->AddChild(raw.release());
    }
    return root;
}

FileTreeHandle<CFileSystemNode> RunExt2FoundPartitionBuilder(const CExt2FileSystem* fs, IDIRBuildCallback* callback,
                                                             CRawFileInfoList* hits, int partitionIndex,
                                                             Ext2TreeBuildRequest* request,
                                                             const velta::JobRunner& runner) {
    // Must not be null, as the job dereferences it unchecked. The file system and the hit list are
    // only pointed to, so both must outlive the job.
    request->fileSystem = fs;
    request->callback = callback;
    request->hits = hits;
    request->partitionIndex = partitionIndex;
    request->markUsedBlocks = true;
    request->result = nullptr;
    request->done = false;
    const bool ran = velta::RunJob(runner, [request] {
        request->result = MakeExt2FoundPartitionTree(request).release();
        request->done = true;
    });
    return FileTreeHandle<CFileSystemNode>(ran ? static_cast<CFileSystemNode*>(request->result.load()) : nullptr);
}
