// The volume behind SOURCE[@SECTOR] and its found-file tree, as `tree` and `recover` read it: the first reader of
// the opener table that claims the volume (FAT or exFAT by its boot sector or a backup, else NTFS, else Ext2/Ext3
// by its superblock); or the tree of a deep scan's candidate.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ProbeCommands.h"
#include "ProbeDeepScan.h"
#include "engine/model/CFileNode.h"
#include "engine/volume/FileSystemOpeners.h"
#include "storage/device/CBasicPartitionDevice.h"

bool SplitProbeWindow(const std::string& source, std::string& base, uint64_t& start) {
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

// Takes the tree a reader built; what the reader leaves out (Ext2: extents, inline data, ext4 layouts) is said on
// standard error, and so is why there is no tree.
bool TakeVolumeTree(const std::string& source, const FileSystemOpener& opener, QuickTreeBuild& build,
                    ProbeVolumeTree& out) {
    if (!build.unreadFeatures.empty()) {
        std::fprintf(stderr, "velta-probe: %s: the volume uses %s, which this reader does not read\n", source.c_str(),
                     build.unreadFeatures.c_str());
    }
    if (build.unreadInodes != 0) {
        std::fprintf(stderr, "velta-probe: %s: %u inodes left out: their data is mapped by extents or held inline\n",
                     source.c_str(), build.unreadInodes);
    }
    out.ntfs = opener.family == FileSystemFamily::kNtfs;
    out.root = std::move(build.root);
    if (out.root) return true;
    // The FAT builder gives no reason of its own.
    const char* why = opener.family == FileSystemFamily::kFat ? "nothing deleted found or the volume is damaged"
                      : build.failure.empty()                  ? "nothing found"
                                                               : build.failure.c_str();
    std::fprintf(stderr, "velta-probe: %s: no %s tree: %s\n", source.c_str(), opener.name, why);
    return false;
}

}  // namespace

bool OpenProbeVolumeTree(const std::string& source, ProbeVolumeTree& out, uint64_t candidate) {
    std::string base;
    uint64_t start = 0;
    const bool window = SplitProbeWindow(source, base, start);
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
    // The first reader that claims the volume builds its tree. A claim that is only a guess (NTFS) leaves a failed
    // build to the rows after it, and its reason is said when none of them claims the volume.
    const FileSystemOpener* guessed = nullptr;
    QuickTreeBuild refused;
    for (const FileSystemOpener& opener : FileSystemOpeners()) {
        const uint32_t type = opener.treeType(out.volume);
        if (type == kFsUnknown) continue;
        QuickTreeBuild build = opener.buildQuickTree(type, out.volume, nullptr, ProbeJobRunner());
        if (!build.root && opener.treeTypeIsGuess) {
            if (guessed == nullptr) guessed = &opener, refused = std::move(build);
            continue;
        }
        return TakeVolumeTree(source, opener, build, out);
    }
    if (guessed != nullptr) return TakeVolumeTree(source, *guessed, refused, out);
    std::fprintf(stderr, "velta-probe: %s: no reader knows the volume\n", source.c_str());
    return false;
}
