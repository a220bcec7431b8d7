// The volume behind SOURCE[@SECTOR] and its found-file tree, as `tree` and `recover` read it: FAT or exFAT by its
// boot sector (or a backup), else NTFS, else Ext2/Ext3 by its superblock; or the tree of a deep scan's candidate.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ProbeCommands.h"
#include "ProbeDeepScan.h"
#include "engine/ext2/CExt2SuperBlock.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFileNode.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "storage/device/CBasicPartitionDevice.h"

namespace {

// SOURCE@SECTOR names the window of SOURCE from SECTOR to its end.
bool SplitWindow(const std::string& source, std::string& base, uint64_t& start) {
    const size_t at = source.rfind('@');
    base = source;
    start = 0;
    if (at == std::string::npos || at + 1 == source.size()) return false;
    for (size_t i = at + 1; i < source.size(); ++i) {
        if (source[i] < '0' || source[i] > '9') return false;
    }
    base = source.substr(0, at);
    return ParseProbeNumber(source.c_str() + at + 1, "the start sector", start);
}

}  // namespace

uint32_t ProbeFATVolumeType(IStorageDevice* volume) {
    // The boot sector, else the FAT32 backup (sector 6) or the exFAT backup region (sector 12).
    for (uint64_t sector : {0ull, 6ull, 12ull}) {
        uint8_t bytes[512];
        if (!volume->ReadSectors(bytes, sector, 1)) continue;
        const CFATDBR dbr(bytes);
        if (!dbr.IsValid()) continue;
        if (sector == 6 && dbr.GetType() != CFATDBR::kTypeFAT32) continue;
        if (sector == 12 && !dbr.IsExFAT()) continue;
        return dbr.GetType();
    }
    return CFATDBR::kTypeUnknown;
}

CFileNode* BuildProbeFATTree(IStorageDevice* volume, uint32_t type) {
    return QuickBuildFATTree(0, FATEvidenceForVolumeType(type), volume, nullptr, false);
}

ProbeVolumeTree::~ProbeVolumeTree() { FreeFileTree(root); }

bool ParseProbeCandidate(int argc, char** argv, int& i, uint64_t& candidate, bool& bad) {
    if (std::strcmp(argv[i], "--candidate") != 0) return false;
    if (i + 1 >= argc) {
        bad = true;
    } else if (ParseProbeNumber(argv[i + 1], "the candidate", candidate) && candidate == 0) {
        std::fprintf(stderr, "velta-probe: the candidate is a rank, from 1\n");
        bad = true;
    } else if (candidate == 0) {
        bad = true;
    }
    i += 1;
    return true;
}

namespace {

// The tree of the candidate ranked rank (from 1) of a deep scan over the volume.
bool OpenCandidateTree(const std::string& source, ProbeVolumeTree& out, uint64_t rank) {
    out.scan = std::make_unique<ProbeDeepScan>();
    if (!RunProbeDeepScan(out.volume, *out.scan, false)) return false;
    if (rank > out.scan->candidates.size()) {
        std::fprintf(stderr, "velta-probe: %s: no candidate %llu (the deep scan found %zu)\n", source.c_str(),
                     static_cast<unsigned long long>(rank), out.scan->candidates.size());
        return false;
    }
    CSearchedPartitionInfo* candidate = out.scan->candidates[rank - 1];
    out.root = BuildFileTreeByFsType(out.scan->controllers, candidate, out.volume, static_cast<int>(rank - 1), nullptr);
    out.ntfs = candidate->fileSystemType == kFsNtfs;
    if (out.root == nullptr) {
        std::fprintf(stderr, "velta-probe: %s: no tree for candidate %llu\n", source.c_str(),
                     static_cast<unsigned long long>(rank));
        return false;
    }
    return true;
}

}  // namespace

bool ProbeExt2Superblock(IStorageDevice* volume) {
    uint8_t bytes[ext2fmt::kSuperBlockBytes];
    if (!volume->ReadSectors(bytes, ext2fmt::kPrimarySuperBlockSector, 2)) return false;
    return CExt2SuperBlock(bytes).Magic() == ext2fmt::kSuperBlockMagic;
}

namespace {

// The Ext2/Ext3 tree; what the reader leaves out (extents, inline data, ext4 layouts) is said on standard error.
bool OpenExt2Tree(const std::string& source, ProbeVolumeTree& out) {
    Ext2TreeBuildRequest request;
    out.root = RunExt2TreeBuilder(out.volume, nullptr, &request, ProbeJobRunner());
    if (!request.unreadFeatures.empty()) {
        std::fprintf(stderr, "velta-probe: %s: the volume uses %s, which this reader does not read\n", source.c_str(),
                     request.unreadFeatures.c_str());
    }
    if (request.unreadInodes != 0) {
        std::fprintf(stderr, "velta-probe: %s: %u inodes left out: their data is mapped by extents or held inline\n",
                     source.c_str(), request.unreadInodes);
    }
    if (out.root != nullptr) return true;
    std::fprintf(stderr, "velta-probe: %s: no Ext2 tree: %s\n", source.c_str(),
                 request.openFailure.empty() ? "nothing found" : request.openFailure.c_str());
    return false;
}

}  // namespace

bool OpenProbeVolumeTree(const std::string& source, ProbeVolumeTree& out, uint64_t candidate) {
    std::string base;
    uint64_t start = 0;
    const bool window = SplitWindow(source, base, start);
    out.device = OpenProbeSource(base);
    if (!out.device) return false;
    out.volume = out.device.get();
    if (window) {
        const uint64_t total = out.device->GetTotalSectors();
        if (start >= total) {
            std::fprintf(stderr, "velta-probe: sector %llu lies beyond the end of %s\n",
                         static_cast<unsigned long long>(start), base.c_str());
            return false;
        }
        out.partition = std::make_unique<CBasicPartitionDevice>(out.device.get(), start, total - start);
        out.volume = out.partition.get();
    }
    if (candidate != 0) return OpenCandidateTree(source, out, candidate);
    const uint32_t fatType = ProbeFATVolumeType(out.volume);
    if (fatType != kFileSystemTypeUnknown) {
        out.root = BuildProbeFATTree(out.volume, fatType);
        if (out.root == nullptr) {
            std::fprintf(stderr, "velta-probe: %s: no FAT tree: nothing deleted found or the volume is damaged\n",
                         source.c_str());
            return false;
        }
        return true;
    }
    NTFSScanRequest request;
    const NTFSTreeResult ntfs = StartNTFSScan(request, out.volume, nullptr, ProbeJobRunner());
    out.ntfs = true;
    if ((!ntfs.ok() || ntfs.value() == nullptr) && ProbeExt2Superblock(out.volume)) {
        out.ntfs = false;
        return OpenExt2Tree(source, out);
    }
    if (!ntfs.ok() || ntfs.value() == nullptr) {
        std::fprintf(stderr, "velta-probe: %s: no NTFS tree: %s\n", source.c_str(),
                     ntfs.ok() ? "nothing found" : ntfs.reason());
        return false;
    }
    out.root = ntfs.value();
    return true;
}
