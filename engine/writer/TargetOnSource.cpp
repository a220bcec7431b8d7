// The source-and-target test on Linux: device numbers from stat and the mount table, disk stretches and loop
// devices' backing files from sysfs, the files of a disk image from its slice list.
#include "engine/writer/TargetOnSource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/AsciiCase.h"
#include "storage/device/CDiskDevice.h"
#include "storage/image/CImageFile.h"
#include "storage/image/ImageHeader.h"

namespace fs = std::filesystem;

namespace {

// dm over md over partitions is three levels; a loop in a damaged or odd sysfs ends the walk here.
constexpr int kMaxMemberDepth = 8;
constexpr uint64_t kSysfsSectorBytes = 512;

std::string DevName(uint64_t device) {
    return std::to_string(::major(static_cast<dev_t>(device))) + ":" + std::to_string(::minor(static_cast<dev_t>(device)));
}

bool ReadLine(const fs::path& file, std::string& out) {
    std::ifstream in(file);
    return static_cast<bool>(std::getline(in, out));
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

void AddStretches(const std::vector<DiskStretch>& stretches, const std::string& sysDevBlock,
                  std::vector<DiskStretch>& disks, std::vector<FileStretch>& files) {
    for (const DiskStretch& s : stretches) {
        disks.push_back(s);
        for (const FileStretch& f : BackingFileOfStretch(s, sysDevBlock)) files.push_back(f);
    }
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

// The path itself when it is there, else its nearest existing parent: a folder the job would make lies there.
std::string ExistingPathOf(const std::string& path) {
    std::error_code ec;
    fs::path at = fs::absolute(path.empty() ? "." : path, ec).lexically_normal();
    while (!ec && !fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
    return at.string();
}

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
    const fs::path loop = fs::path(sysDevBlock) / DevName(stretch.disk) / "loop";
    std::string backing;
    if (stretch.disk == 0 || !ReadLine(loop / "backing_file", backing) || backing.empty()) return {};
    uint64_t offset = 0, limit = 0;
    ReadNumber(loop / "offset", offset);
    ReadNumber(loop / "sizelimit", limit);
    // A backing file deleted since is named with " (deleted)"; what has that name now is another file.
    struct stat st {};
    if (!FileOf(backing, st)) return {};
    FileStretch f{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0, UINT64_MAX};
    f.start = EndOf(offset, SectorsToBytes(stretch.startSector));
    const uint64_t mapped = limit != 0 ? EndOf(offset, limit) : UINT64_MAX;
    if (f.start >= mapped) return {};
    f.count = std::min(SectorsToBytes(stretch.sectorCount), mapped - f.start);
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
        const std::vector<DiskStretch> stretches =
            Narrow(DiskStretchesOfDevice(static_cast<uint64_t>(st.st_rdev), sysDevBlock), firstSector, sectorCount);
        AddStretches(stretches, sysDevBlock, place.stretches, place.files);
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
    AddStretches(DiskStretchesOfDevice(out.blockDevice, sysDevBlock), sysDevBlock, out.stretches, out.files);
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
