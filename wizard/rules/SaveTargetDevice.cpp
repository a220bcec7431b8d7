// The same-device test on Linux: device numbers from stat and the mount table, disk stretches from sysfs.
#include "wizard/rules/SaveTargetDevice.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "storage/device/CDiskDevice.h"

namespace fs = std::filesystem;

namespace {

// dm over md over partitions is three levels; a loop in a damaged or odd sysfs ends the walk here.
constexpr int kMaxMemberDepth = 8;

// sysfs names the entries of its block device folder by this pair, such as "8:1" for major 8,
// minor 1.
std::string DevName(uint64_t device) {
    return std::to_string(::major(static_cast<dev_t>(device))) + ":" + std::to_string(::minor(static_cast<dev_t>(device)));
}

// False for a file that cannot be opened and for an empty one, since getline then extracts
// nothing.
bool ReadLine(const fs::path& file, std::string& out) {
    std::ifstream in(file);
    return static_cast<bool>(std::getline(in, out));
}

bool ReadNumber(const fs::path& file, uint64_t& out) {
    std::string text;
    if (!ReadLine(file, text)) return false;
    // stoull throws on text without a leading number and on values beyond 64 bits; both become
    // false, so callers see one kind of failure.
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
    // Both numbers must convert; a lone major is refused and leaves out untouched.
    if (!ReadLine(folder / "dev", text) || std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2) return false;
    out = ::makedev(major, minor);
    return true;
}

// Walks down from a block device to the disks under it, adding one stretch per partition or whole
// disk reached. For an md device over 8:1 and 8:17 it follows both members and adds a stretch on
// disk 8:0 and one on 8:16.
void CollectStretches(const fs::path& folder, int depth, std::vector<DiskStretch>& out) {
    std::error_code ec;
    // The entries are symbolic links. Only the resolved path has the disk's folder as the parent
    // of a partition's folder, which the partition branch below relies on.
    const fs::path at = fs::canonical(folder, ec);
    if (ec || depth > kMaxMemberDepth) return;
    if (fs::exists(at / "partition", ec)) {
        DiskStretch s;
        // The stretch is named by the parent disk's number, not the partition's, so that two
        // partitions of one disk can be compared. It is added only if all three values were read.
        if (ReadDevFile(at.parent_path(), s.disk) && ReadNumber(at / "start", s.startSector) &&
            ReadNumber(at / "size", s.sectorCount)) {
            out.push_back(s);
        }
        return;
    }
    bool members = false;
    // With an error code passed, a missing "slaves" folder gives an empty range and no exception.
    for (const fs::directory_entry& member : fs::directory_iterator(at / "slaves", ec)) {
        members = true;
        CollectStretches(member.path(), depth + 1, out);
    }
    // A device built from members is described by them alone; adding its own number too would
    // present it as a separate disk.
    if (members) return;
    DiskStretch whole;
    if (ReadDevFile(at, whole.disk)) {
        // The largest count stands for "to the end", so the disk's real size need not be read;
        // Overlap caps the sum.
        whole.sectorCount = UINT64_MAX;
        out.push_back(whole);
    }
}

// Treats stretches as half-open: 2048 to 4096 and 4096 to 8192 only touch and do not overlap. The
// min keeps start plus count from wrapping, which a whole-disk count of UINT64_MAX would otherwise
// do for any start above 0.
bool Overlap(const DiskStretch& a, const DiskStretch& b) {
    if (a.disk != b.disk) return false;
    const uint64_t aEnd = a.startSector + std::min(a.sectorCount, UINT64_MAX - a.startSector);
    const uint64_t bEnd = b.startSector + std::min(b.sectorCount, UINT64_MAX - b.startSector);
    return a.startSector < bEnd && b.startSector < aEnd;
}

// The stretches of an image path that names a block device (a disk opened as a raw image); none for a file.
void AddImageDevice(const char* path, const std::string& sysDevBlock, SourcePlace& out) {
    struct stat st {};
    // For a device node, st_rdev is the device it names, while st_dev would be the file system
    // that holds the node.
    if (path[0] == 0 || ::stat(path, &st) != 0 || !S_ISBLK(st.st_mode)) return;
    for (const DiskStretch& s : DiskStretchesOfDevice(static_cast<uint64_t>(st.st_rdev), sysDevBlock)) out.stretches.push_back(s);
}

}  // namespace

uint64_t BlockDeviceOfPath(const std::string& path, const std::vector<velta::MountEntry>& mounts) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    // A nonzero major is a real block device and needs no mount table; major 0 marks a number the
    // kernel made up for the file system.
    if (::major(st.st_dev) != 0) return static_cast<uint64_t>(st.st_dev);
    // The mount of that st_dev names its source; bind mounts of it name the same one.
    for (const velta::MountEntry& m : mounts) {
        // Sources that are not absolute paths, such as "tmpfs", name no device node and are passed
        // over.
        if (m.major != 0 || m.minor != ::minor(st.st_dev) || m.source.empty() || m.source[0] != '/') continue;
        struct stat source {};
        if (::stat(m.source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) return static_cast<uint64_t>(source.st_rdev);
    }
    return 0;
}

std::vector<DiskStretch> DiskStretchesOfDevice(uint64_t device, const std::string& sysDevBlock) {
    std::vector<DiskStretch> out;
    // Device 0 means none was found and gives an empty list, which SharesDevice later treats as
    // sharing nothing.
    if (device != 0) CollectStretches(fs::path(sysDevBlock) / DevName(device), 0, out);
    return out;
}

bool IsRemovableDevice(uint64_t device, const std::string& sysDevBlock) {
    if (device == 0) return false;
    std::error_code ec;
    fs::path at = fs::canonical(fs::path(sysDevBlock) / DevName(device), ec);
    if (ec) return false;
    // The "removable" flag sits in the disk's folder and not in the partition's, hence the step
    // up.
    if (fs::exists(at / "partition", ec)) at = at.parent_path();
    uint64_t removable = 0;
    return ReadNumber(at / "removable", removable) && removable != 0;
}

SourcePlace PlaceOfSource(const DeviceListItem& entry, const std::string& sysDevBlock) {
    SourcePlace out;
    if (entry.kind == kDeviceEntryImage) {
        AddImageDevice(entry.imagePath, sysDevBlock, out);
        return out;
    }
    // An entry with '*' counts as the whole disk: its extents then only say which disks are meant,
    // and any target on one of them overlaps.
    const bool wholeDisk = entry.driveLetter == '*';
    for (size_t i = 0; i < CountMemberExtents(entry); ++i) {
        const DeviceExtent& e = entry.extents[i];
        // The placeholder is skipped before anything is called on it.
        if (e.disk == StoredDiskPlaceholder()) continue;
        struct stat st {};
        if (::stat(e.disk->GetDevicePath().c_str(), &st) != 0) continue;
        // An image file presented as a disk keeps its deleted data inside the file.
        if (!S_ISBLK(st.st_mode)) continue;
        // Extents count 512-byte sectors, as sysfs does, whatever the drive's logical sector size.
        DiskStretch s;
        // Has to be the same kind of number that CollectStretches reads from a disk's "dev" file,
        // because Overlap compares the two for equality.
        s.disk = static_cast<uint64_t>(st.st_rdev);
        s.startSector = wholeDisk ? 0 : e.startSector;
        s.sectorCount = wholeDisk ? UINT64_MAX : e.sectorCount;
        out.stretches.push_back(s);
    }
    return out;
}

TargetPlace PlaceOfTarget(const std::string& folder, const std::vector<velta::MountEntry>& mounts,
                          const std::string& sysDevBlock) {
    TargetPlace out;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return out;
    // The device is kept beside its stretches, so a caller can tell "no block device" (0) from a
    // device that sysfs gave no stretches for.
    out.blockDevice = BlockDeviceOfPath(folder, mounts);
    out.stretches = DiskStretchesOfDevice(out.blockDevice, sysDevBlock);
    return out;
}

// Compares each pair, since either side may span several disks; one common stretch is enough. An
// empty list on either side gives false.
bool SharesDevice(const TargetPlace& target, const SourcePlace& source) {
    for (const DiskStretch& t : target.stretches) {
        for (const DiskStretch& s : source.stretches) {
            if (Overlap(t, s)) return true;
        }
    }
    return false;
}

bool IsSaveOnSourceDrive(const std::string& folder, const DeviceListItem* chosen) {
    if (chosen == nullptr || folder.empty()) return false;
    // The mount table is read anew for each question, so mounts made since the last one count.
    const std::vector<velta::MountEntry> mounts = velta::ReadMountTable();
    return SharesDevice(PlaceOfTarget(folder, mounts), PlaceOfSource(*chosen));
}
