// The source-and-target test on Linux: a target's mount from statx and the mount table, followed through its
// layers (overlay, btrfs, FUSE, loop devices) down to disk stretches from sysfs and files by device and inode; the
// files of a disk image from its slice list.
#include "engine/writer/TargetOnSource.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/loop.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/AsciiCase.h"
#include "storage/device/CDiskDevice.h"
#include "storage/image/CImageFile.h"
#include "storage/image/ImageHeader.h"

namespace fs = std::filesystem;

namespace {

// dm over md over partitions is three levels; a loop in a damaged or odd sysfs ends the walk here.
constexpr int kMaxMemberDepth = 8;
// Layers stacked over layers (a loop over a file on a loop mount, an overlay on FUSE); a FUSE server that serves a
// folder of its own mount ends the walk here.
constexpr int kMaxLayerDepth = 16;
constexpr uint64_t kSysfsSectorBytes = 512;

std::string DevName(uint64_t device) {
    return std::to_string(::major(static_cast<dev_t>(device))) + ":" + std::to_string(::minor(static_cast<dev_t>(device)));
}

bool ReadLine(const fs::path& file, std::string& out) {
    std::ifstream in(file);
    return static_cast<bool>(std::getline(in, out));
}

// A sysfs file's text without its final newline: a backing file's name may hold newlines of its own.
bool ReadText(const fs::path& file, std::string& out) {
    std::ifstream in(file);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return true;
}

bool ReadNumber(const fs::path& file, uint64_t& out) {
    std::string text;
    if (!ReadLine(file, text)) return false;
    try {
        size_t used = 0;
        out = std::stoull(text, &used, 10);
        return used > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The "M:m" of a sysfs block folder's "dev" file.
bool ReadDevFile(const fs::path& folder, uint64_t& out) {
    std::string text;
    unsigned major = 0, minor = 0;
    if (!ReadLine(folder / "dev", text) || std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2) return false;
    out = ::makedev(major, minor);
    return true;
}

void CollectStretches(const fs::path& folder, int depth, std::vector<DiskStretch>& out) {
    std::error_code ec;
    const fs::path at = fs::canonical(folder, ec);
    if (ec || depth > kMaxMemberDepth) return;
    if (fs::exists(at / "partition", ec)) {
        DiskStretch s;
        if (ReadDevFile(at.parent_path(), s.disk) && ReadNumber(at / "start", s.startSector) &&
            ReadNumber(at / "size", s.sectorCount)) {
            out.push_back(s);
        }
        return;
    }
    bool members = false;
    for (const fs::directory_entry& member : fs::directory_iterator(at / "slaves", ec)) {
        members = true;
        CollectStretches(member.path(), depth + 1, out);
    }
    if (members) return;
    DiskStretch whole;
    if (ReadDevFile(at, whole.disk)) {
        whole.sectorCount = UINT64_MAX;
        out.push_back(whole);
    }
}

uint64_t EndOf(uint64_t start, uint64_t count) { return start + std::min(count, UINT64_MAX - start); }

bool Overlap(const DiskStretch& a, const DiskStretch& b) {
    if (a.disk != b.disk) return false;
    return a.startSector < EndOf(b.startSector, b.sectorCount) && b.startSector < EndOf(a.startSector, a.sectorCount);
}

bool Overlap(const FileStretch& a, const FileStretch& b) {
    if (a.device != b.device || a.inode != b.inode) return false;
    return a.start < EndOf(b.start, b.count) && b.start < EndOf(a.start, a.count);
}

uint64_t SectorsToBytes(uint64_t sectors) {
    return sectors > UINT64_MAX / kSysfsSectorBytes ? UINT64_MAX : sectors * kSysfsSectorBytes;
}

// Sectors [first, first + count) of a device whose stretches are given: the part of each stretch they cover. A
// device built of several members (dm, md) is kept whole, since its sectors do not map onto one member.
std::vector<DiskStretch> Narrow(std::vector<DiskStretch> stretches, uint64_t first, uint64_t count) {
    if (stretches.size() != 1 || (first == 0 && count == UINT64_MAX)) return stretches;
    DiskStretch& s = stretches.front();
    if (first >= s.sectorCount) return {};
    s.startSector = EndOf(s.startSector, first);
    s.sectorCount = std::min(count, s.sectorCount - first);
    return stretches;
}

bool FileOf(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

void AddWholeFile(const std::string& path, std::vector<FileStretch>& files) {
    struct stat st {};
    if (FileOf(path, st)) files.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0, UINT64_MAX});
}

bool IsDiskImagePath(const std::string& path) {
    return path.size() > 4 && velta::EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - 4), ".edi");
}

// Every file a disk image is read from: its index, its slice list, each listed slice where the reader finds it and
// the slices of its own name beside the index.
void AddDiskImageFiles(const std::string& indexPath, std::vector<FileStretch>& files) {
    AddWholeFile(indexPath, files);
    std::string listPath;
    if (MakeSliceListPath(indexPath, listPath)) AddWholeFile(listPath, files);
    CImageFile image(indexPath.c_str());
    const size_t listed = image.OpenSliceListFile(kFileOpenRead) ? image.SliceListLines().size() : 0;
    for (uint32_t s = 0; s < kImageMaxSlices; ++s) {
        if (s < listed) AddWholeFile(image.LocateSlice(s), files);
        AddWholeFile(MakeSlicePath(indexPath, s), files);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path itself when it is there, else its nearest existing parent: a folder the job would make lies there. Not
// normalised as text, since the kernel takes a ".." after a link from where the link leads.
std::string ExistingPathOf(const std::string& path) {
    std::string at = path.empty() ? "." : path;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos) return ".";
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    return at;
}

constexpr const char* kSysDevBlock = "/sys/dev/block";

// What a loop device maps: a backing file by the device and inode the kernel holds open, or the block device behind
// it; from its offset, up to its size limit (0: to the end).
struct LoopBacking {
    bool blockDevice = false;
    uint64_t device = 0;  // the file's device, or the backing block device itself
    uint64_t inode = 0;
    uint64_t offset = 0;
    uint64_t sizeLimit = 0;
    std::string name;  // the kernel's name for the file, only a hint: it may be removed, replaced or hold a newline
};

// The node under /dev of a device sysfs knows, checked against its number.
std::string DeviceNode(uint64_t device, const std::string& sysDevBlock) {
    const fs::path folder = fs::path(sysDevBlock) / DevName(device);
    std::string name;
    std::ifstream uevent(folder / "uevent");
    for (std::string line; std::getline(uevent, line);) {
        if (line.rfind("DEVNAME=", 0) == 0) name = line.substr(8);
    }
    std::error_code ec;
    if (name.empty()) name = fs::canonical(folder, ec).filename().string();
    if (name.empty() || name.find("..") != std::string::npos) return {};
    const std::string node = "/dev/" + name;
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) return {};
    return node;
}

// The kernel's name of a file removed since ends in " (deleted)": drops it, and says so.
bool StripDeleted(std::string& name) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (name.size() <= kDeleted.size() || name.compare(name.size() - kDeleted.size(), kDeleted.size(), kDeleted) != 0) {
        return false;
    }
    name.resize(name.size() - kDeleted.size());
    return true;
}

bool ReadLoop(uint64_t disk, const std::string& sysDevBlock, LoopBacking& out) {
    const fs::path loop = fs::path(sysDevBlock) / DevName(disk) / "loop";
    if (disk == 0 || !ReadText(loop / "backing_file", out.name) || out.name.empty()) return false;
    if (sysDevBlock == kSysDevBlock) {
        const std::string node = DeviceNode(disk, sysDevBlock);
        const int fd = node.empty() ? -1 : ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            loop_info64 info {};
            const bool got = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
            ::close(fd);
            if (got) {
                out.offset = info.lo_offset;
                out.sizeLimit = info.lo_sizelimit;
                // A file has no device number of its own (older kernels report its file system's there).
                out.blockDevice = info.lo_rdevice != 0 && info.lo_rdevice != info.lo_device;
                out.device = out.blockDevice ? info.lo_rdevice : info.lo_device;
                out.inode = out.blockDevice ? 0 : info.lo_inode;
                return true;
            }
        }
    }
    // Without the device node (another user's loop device): by its name, unless the name is gone.
    ReadNumber(loop / "offset", out.offset);
    ReadNumber(loop / "sizelimit", out.sizeLimit);
    if (StripDeleted(out.name)) return false;  // what has that name now is another file
    struct stat st {};
    if (::stat(out.name.c_str(), &st) != 0) return false;
    if (S_ISBLK(st.st_mode)) {
        out.blockDevice = true;
        out.device = static_cast<uint64_t>(st.st_rdev);
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// The bytes [start, start + count) of the backing that a stretch of the loop device maps; false past its limit.
bool LoopWindow(const DiskStretch& stretch, const LoopBacking& backing, uint64_t& start, uint64_t& count) {
    start = EndOf(backing.offset, SectorsToBytes(stretch.startSector));
    const uint64_t mapped = backing.sizeLimit != 0 ? EndOf(backing.offset, backing.sizeLimit) : UINT64_MAX;
    if (start >= mapped) return false;
    count = std::min(SectorsToBytes(stretch.sectorCount), mapped - start);
    return true;
}

bool IsFuse(const velta::MountEntry& m) { return m.fsType == "fuse" || m.fsType.rfind("fuse.", 0) == 0; }

bool EndsWithName(const std::string& path, const std::string& name) {
    if (path == name) return true;
    return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
           path[path.size() - name.size() - 1] == '/';
}

std::string LinkText(const fs::path& link) {
    char text[4096];
    const ssize_t n = ::readlink(link.c_str(), text, sizeof text);
    return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Cached attributes only, so that a FUSE server that no longer answers is not waited for.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct statx x {}, y {};
    return ::statx(AT_FDCWD, a.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &x) == 0 &&
           ::statx(AT_FDCWD, b.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &y) == 0 && x.stx_ino == y.stx_ino &&
           x.stx_dev_major == y.stx_dev_major && x.stx_dev_minor == y.stx_dev_minor;
}

// A FUSE source the mount table names relative to where its server started ("src.img"): the files of that name a
// FUSE server (a process holding /dev/fuse) holds open, as their /proc links, which reach them even when removed.
std::vector<std::string> ServedFilesNamed(const std::string& source) {
    std::vector<std::string> out;
    std::string name = fs::path(source).lexically_normal().string();
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    // "../card.img" from a server started in another folder: the name below the "..", which errs toward the source.
    while (name.rfind("../", 0) == 0) name.erase(0, 3);
    if (name.empty() || name == "." || name == "..") return out;
    std::error_code ec;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::vector<std::pair<fs::path, std::string>> held;
        bool server = false;
        std::error_code fdError;
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::string text = LinkText(fd.path());
            if (text == "/dev/fuse") server = true;
            StripDeleted(text);
            held.emplace_back(fd.path(), text);
        }
        if (!server) continue;
        for (const auto& [link, text] : held) {
            if (text.empty() || text[0] != '/') continue;
            // A name that is a link ("lnk.img" beside card.img) is held as where it leads: that name in the held
            // file's folder, or in the server's own folder, is then the held file.
            if (EndsWithName(text, name) || SameFile(link, fs::path(FolderOf(text)) / name) ||
                SameFile(link, process.path() / "cwd" / name)) {
                out.push_back(link.string());
            }
        }
    }
    return out;
}

// Follows what is written through a path or a device down to the disk stretches and file bytes it changes. On the
// target side a file written is also written through the file system that holds it; on the source side the file's
// own bytes are all that is read.
class Layers {
public:
    Layers(const std::vector<velta::MountEntry>& mounts, const std::string& sysDevBlock, bool target,
           std::vector<DiskStretch>& disks, std::vector<FileStretch>& files)
        : m_mounts(mounts), m_sys(sysDevBlock), m_target(target), m_disks(disks), m_files(files) {}

    void Device(uint64_t device, uint64_t firstSector, uint64_t sectorCount, int depth) {
        if (device == 0 || depth > kMaxLayerDepth) return;
        for (const DiskStretch& s : Narrow(DiskStretchesOfDevice(device, m_sys), firstSector, sectorCount)) {
            m_disks.push_back(s);
            Loop(s, depth);
        }
    }

    void Path(const std::string& path, int depth) {
        if (depth > kMaxLayerDepth) return;
        const std::string at = ExistingPathOf(path);
        if (const velta::MountEntry* m = MountOf(at)) {
            Mount(*m, depth);
            return;
        }
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0 && ::major(st.st_dev) != 0) Device(static_cast<uint64_t>(st.st_dev), 0, UINT64_MAX, depth);
    }

private:
    void Loop(const DiskStretch& stretch, int depth) {
        LoopBacking backing;
        uint64_t start = 0, count = 0;
        if (!ReadLoop(stretch.disk, m_sys, backing) || !LoopWindow(stretch, backing, start, count)) return;
        if (backing.blockDevice) {
            // A loop over a device maps those sectors of it, widened to whole ones.
            const uint64_t end = EndOf(start, count);
            const uint64_t first = start / kSysfsSectorBytes;
            const uint64_t sectors =
                end > UINT64_MAX - kSysfsSectorBytes ? UINT64_MAX : (end + kSysfsSectorBytes - 1) / kSysfsSectorBytes - first;
            Device(backing.device, first, sectors, depth + 1);
            return;
        }
        const FileStretch file{backing.device, backing.inode, start, count};
        m_files.push_back(file);
        if (m_target) HostOf(file, backing.name, depth + 1);
    }

    // The file system that holds a file being written, wherever the file's blocks lie in it.
    void HostOf(const FileStretch& file, const std::string& hint, int depth) {
        struct stat st {};
        if (!hint.empty() && ::stat(hint.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == file.device &&
            static_cast<uint64_t>(st.st_ino) == file.inode) {
            Path(hint, depth);
            return;
        }
        if (::major(static_cast<dev_t>(file.device)) != 0) {
            Device(file.device, 0, UINT64_MAX, depth);
            return;
        }
        for (const velta::MountEntry& m : m_mounts) {
            if (::makedev(m.major, m.minor) == file.device) {
                Mount(m, depth);
                return;
            }
        }
        // Each btrfs subvolume has a device number of its own that the mount table does not show.
        for (const velta::MountEntry& m : m_mounts) {
            if (m.fsType == "btrfs" && ::stat(m.mountPoint.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == file.device) {
                Mount(m, depth);
                return;
            }
        }
    }

    // The mount the kernel resolves the path to, by its mount id; by the longest mount point of the path with its
    // links resolved where statx gives none.
    const velta::MountEntry* MountOf(const std::string& at) const {
        struct statx sx {};
        if (::statx(AT_FDCWD, at.c_str(), 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0) {
            for (const velta::MountEntry& m : m_mounts) {
                if (m.id == sx.stx_mnt_id) return &m;
            }
        }
        std::error_code ec;
        const fs::path canonical = fs::canonical(at, ec);
        return ec ? nullptr : velta::FindMountOfPath(m_mounts, canonical.string());
    }

    void Mount(const velta::MountEntry& m, int depth) {
        if (depth > kMaxLayerDepth || (m.id != 0 && !m_mountsSeen.insert(m.id).second)) return;
        if (m.fsType == "overlay") {
            // Writes land in the upper folder; the lower ones are only read.
            const std::string upper = velta::MountOptionValue(m, "upperdir");
            if (!upper.empty()) Path(upper, depth + 1);
            return;
        }
        if (IsFuse(m)) {
            Fuse(m, depth + 1);
            return;
        }
        if (m.fsType == "btrfs") {
            const std::vector<uint64_t> members = BtrfsMembers(m);
            for (uint64_t member : members) Device(member, 0, UINT64_MAX, depth + 1);
            if (!members.empty()) return;
        }
        if (m.major != 0) {
            Device(::makedev(m.major, m.minor), 0, UINT64_MAX, depth + 1);
            return;
        }
        // Another file system without a device of its own that names one as its source.
        struct stat st {};
        if (!m.source.empty() && m.source[0] == '/' && ::stat(m.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            Device(static_cast<uint64_t>(st.st_rdev), 0, UINT64_MAX, depth + 1);
        }
    }

    // Every device of the btrfs file system the mount's source device belongs to, from /sys/fs/btrfs.
    std::vector<uint64_t> BtrfsMembers(const velta::MountEntry& m) const {
        std::vector<uint64_t> out;
        struct stat st {};
        if (m.source.empty() || m.source[0] != '/' || ::stat(m.source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return out;
        std::error_code ec;
        const fs::path want = fs::canonical(fs::path(m_sys) / DevName(static_cast<uint64_t>(st.st_rdev)), ec);
        if (ec) return out;
        const fs::path btrfs = fs::path(m_sys).parent_path().parent_path() / "fs" / "btrfs";
        for (const fs::directory_entry& fsid : fs::directory_iterator(btrfs, ec)) {
            std::vector<uint64_t> devices;
            bool holds = false;
            std::error_code devError;
            for (const fs::directory_entry& device : fs::directory_iterator(fsid.path() / "devices", devError)) {
                std::error_code linkError;
                const fs::path at = fs::canonical(device.path(), linkError);
                uint64_t number = 0;
                if (linkError || !ReadDevFile(at, number)) continue;
                holds = holds || at == want;
                devices.push_back(number);
            }
            if (holds) return devices;
        }
        return out;
    }

    void Fuse(const velta::MountEntry& m, int depth) {
        std::vector<std::string> served;
        struct stat st {};
        if (!m.source.empty() && m.source[0] == '/' && ::stat(m.source.c_str(), &st) == 0) served.push_back(m.source);
        else served = ServedFilesNamed(m.source);
        for (const std::string& path : served) {
            if (::stat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                Path(path, depth);
            } else if (S_ISBLK(st.st_mode)) {
                Device(static_cast<uint64_t>(st.st_rdev), 0, UINT64_MAX, depth);
            } else if (S_ISREG(st.st_mode)) {
                const FileStretch file{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0, UINT64_MAX};
                m_files.push_back(file);
                if (m_target) HostOf(file, path, depth);
            }
        }
    }

    const std::vector<velta::MountEntry>& m_mounts;
    const std::string& m_sys;
    bool m_target;
    std::vector<DiskStretch>& m_disks;
    std::vector<FileStretch>& m_files;
    std::set<uint64_t> m_mountsSeen;
};

}  // namespace

uint64_t BlockDeviceOfPath(const std::string& path, const std::vector<velta::MountEntry>& mounts) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    if (::major(st.st_dev) != 0) return static_cast<uint64_t>(st.st_dev);
    // The mount of that st_dev names its source; bind mounts of it name the same one.
    for (const velta::MountEntry& m : mounts) {
        if (m.major != 0 || m.minor != ::minor(st.st_dev) || m.source.empty() || m.source[0] != '/') continue;
        struct stat source {};
        if (::stat(m.source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) return static_cast<uint64_t>(source.st_rdev);
    }
    return 0;
}

std::vector<DiskStretch> DiskStretchesOfDevice(uint64_t device, const std::string& sysDevBlock) {
    std::vector<DiskStretch> out;
    if (device != 0) CollectStretches(fs::path(sysDevBlock) / DevName(device), 0, out);
    return out;
}

std::vector<FileStretch> BackingFileOfStretch(const DiskStretch& stretch, const std::string& sysDevBlock) {
    LoopBacking backing;
    FileStretch f;
    if (!ReadLoop(stretch.disk, sysDevBlock, backing) || backing.blockDevice || !LoopWindow(stretch, backing, f.start, f.count)) return {};
    f.device = backing.device;
    f.inode = backing.inode;
    return {f};
}

bool IsRemovableDevice(uint64_t device, const std::string& sysDevBlock) {
    if (device == 0) return false;
    std::error_code ec;
    fs::path at = fs::canonical(fs::path(sysDevBlock) / DevName(device), ec);
    if (ec) return false;
    if (fs::exists(at / "partition", ec)) at = at.parent_path();
    uint64_t removable = 0;
    return ReadNumber(at / "removable", removable) && removable != 0;
}

void AddSourcePath(SourcePlace& place, const std::string& path, uint64_t firstSector, uint64_t sectorCount,
                   const std::string& sysDevBlock) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    if (S_ISBLK(st.st_mode)) {
        const std::vector<velta::MountEntry> none;
        Layers(none, sysDevBlock, false, place.stretches, place.files)
            .Device(static_cast<uint64_t>(st.st_rdev), firstSector, sectorCount, 0);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    // An image's sectors lie anywhere in its compressed slices.
    if (IsDiskImagePath(path)) {
        AddDiskImageFiles(path, place.files);
        return;
    }
    const uint64_t start = SectorsToBytes(firstSector);
    const uint64_t count = sectorCount == UINT64_MAX ? UINT64_MAX : SectorsToBytes(sectorCount);
    place.files.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), start, count});
}

SourcePlace PlaceOfSource(const DeviceListItem& entry, const std::string& sysDevBlock) {
    SourcePlace out;
    if (entry.kind == kDeviceEntryImage) {
        AddSourcePath(out, entry.imagePath, 0, UINT64_MAX, sysDevBlock);
        return out;
    }
    const bool wholeDisk = entry.driveLetter == '*';
    for (size_t i = 0; i < CountMemberExtents(entry); ++i) {
        const DeviceExtent& e = entry.extents[i];
        if (e.disk == StoredDiskPlaceholder()) continue;
        // Extents count 512-byte sectors, as sysfs does, whatever the drive's logical sector size.
        AddSourcePath(out, e.disk->GetDevicePath(), wholeDisk ? 0 : e.startSector, wholeDisk ? UINT64_MAX : e.sectorCount,
                      sysDevBlock);
    }
    return out;
}

SourcePlace PlaceOfSource(const DiskListItem& entry, const std::string& sysDevBlock) {
    SourcePlace out;
    if (entry.kind == kDiskEntryImage) {
        AddSourcePath(out, entry.imagePath, 0, UINT64_MAX, sysDevBlock);
    } else if (entry.disk != nullptr) {
        AddSourcePath(out, entry.disk->GetDevicePath(), 0, UINT64_MAX, sysDevBlock);
    }
    return out;
}

TargetPlace PlaceOfTarget(const std::string& folder, const std::vector<velta::MountEntry>& mounts,
                          const std::string& sysDevBlock) {
    TargetPlace out;
    if (folder.empty()) return out;
    const std::string at = ExistingPathOf(folder);
    out.blockDevice = BlockDeviceOfPath(at, mounts);
    Layers(mounts, sysDevBlock, true, out.stretches, out.files).Path(at, 0);
    return out;
}

bool SharesDevice(const TargetPlace& target, const SourcePlace& source) {
    for (const DiskStretch& t : target.stretches) {
        for (const DiskStretch& s : source.stretches) {
            if (Overlap(t, s)) return true;
        }
    }
    for (const FileStretch& t : target.files) {
        for (const FileStretch& s : source.files) {
            if (Overlap(t, s)) return true;
        }
    }
    return false;
}

bool IsFileOfSource(const std::string& path, const SourcePlace& source) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        for (const FileStretch& f : source.files) {
            if (f.device == static_cast<uint64_t>(st.st_dev) && f.inode == static_cast<uint64_t>(st.st_ino)) return true;
        }
        return false;
    }
    if (!S_ISBLK(st.st_mode)) return false;
    SourcePlace device;
    AddSourcePath(device, path);
    TargetPlace written;
    written.stretches = device.stretches;
    written.files = device.files;
    return SharesDevice(written, source);
}

bool IsPathOnSource(const std::string& path, const SourcePlace& source) {
    if (path.empty()) return false;
    if (IsFileOfSource(path, source)) return true;
    std::error_code ec;
    const std::string folder = fs::is_directory(path, ec) ? path : FolderOf(path);
    return SharesDevice(PlaceOfTarget(folder, velta::ReadMountTable()), source);
}

bool IsSaveOnSourceDrive(const std::string& folder, const DeviceListItem* chosen) {
    if (chosen == nullptr || folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    return SharesDevice(PlaceOfTarget(folder, velta::ReadMountTable()), PlaceOfSource(*chosen));
}

std::string ImageDestinationRefusal(const SourcePlace& source, const std::string& sourceName, const std::string& imagePath) {
    std::vector<std::string> outputs = {imagePath};
    std::string listPath;
    if (MakeSliceListPath(imagePath, listPath)) outputs.push_back(listPath);
    for (uint32_t s = 0; s < kImageMaxSlices; ++s) outputs.push_back(MakeSlicePath(imagePath, s));
    for (const std::string& out : outputs) {
        if (IsFileOfSource(out, source)) return "The image file " + out + " is the source being imaged";
    }
    const std::string folder = FolderOf(imagePath);
    if (SharesDevice(PlaceOfTarget(folder, velta::ReadMountTable()), source)) {
        return "The destination " + folder + " lies on " + sourceName + ", the device being imaged";
    }
    return {};
}
