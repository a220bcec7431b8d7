// Where an image's files would land: the same file as the source, or a file system on the source device.
#include "ImageDestination.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "ImageHeader.h"
#include "platform/MountTable.h"

namespace {

// Tells whether writing an image would overwrite its own source, answering with a text for the
// user that is empty when no conflict was found. First each file name the image could use is
// compared with the source by device and inode. Then, for a block device source, the devices
// beneath the destination folder are gathered from sysfs into one set, and the source is looked up
// in it.
constexpr int kMaxStackDepth = 16;

std::string SysBlockDir(dev_t dev) {
    return "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

bool ReadDevFile(const std::filesystem::path& path, dev_t& out) {
    std::ifstream in(path);
    unsigned ma = 0, mi = 0;
    char colon = 0;
    if (!(in >> ma >> colon >> mi) || colon != ':') return false;
    out = makedev(ma, mi);
    return true;
}

// The device, the disk it is a partition of, and everything it is built on (device mapper, md), recursively.
void CollectUnderlying(dev_t dev, int depth, std::set<dev_t>& out) {
    // The set is also the visited mark: a device goes in before its parents are walked, so one
    // reached by two paths is expanded once.
    if (depth > kMaxStackDepth || !out.insert(dev).second) return;
    std::error_code ec;
    // The sysfs entry is a symbolic link; only once it is resolved is a partition's parent folder
    // that of its whole disk.
    const std::filesystem::path dir = std::filesystem::canonical(SysBlockDir(dev), ec);
    if (ec) return;
    dev_t next = 0;
    if (std::filesystem::exists(dir / "partition", ec) && ReadDevFile(dir.parent_path() / "dev", next)) {
        CollectUnderlying(next, depth + 1, out);
    }
    for (const auto& slave : std::filesystem::directory_iterator(dir / "slaves", ec)) {
        if (ReadDevFile(slave.path() / "dev", next)) CollectUnderlying(next, depth + 1, out);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string CheckImageDestination(const std::string& sourcePath, const std::string& imagePath) {
    struct stat source {};
    if (::stat(sourcePath.c_str(), &source) != 0) return {};

    std::vector<std::string> outputs = {imagePath};
    std::string listPath;
    if (MakeSliceListPath(imagePath, listPath)) outputs.push_back(listPath);
    for (uint32_t s = 0; s < kImageMaxSlices; ++s) outputs.push_back(MakeSlicePath(imagePath, s));
    for (const std::string& out : outputs) {
        struct stat st {};
        // stat follows links, so a symbolic or hard link to the source is caught too; a name that
        // does not exist yet cannot be the source.
        if (::stat(out.c_str(), &st) == 0 && st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
            return "The image file " + out + " is the source being imaged";
        }
    }
    if (!S_ISBLK(source.st_mode)) return {};

    // The folder's file system, by its device number and by the device the mount table names for it.
    const std::string folder = FolderOf(imagePath);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return {};
    std::set<dev_t> under;
    CollectUnderlying(dir.st_dev, 0, under);
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    const std::string mountPoint = velta::MountPointOfPath(absolute);
    // Some file systems, btrfs among them, report a device number without a sysfs entry, so the
    // mounted device is walked as well.
    for (const velta::MountEntry& e : velta::ReadMountTable()) {
        if (e.mountPoint != mountPoint) continue;
        struct stat dev {};
        if (::stat(e.source.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode)) CollectUnderlying(dev.st_rdev, 0, under);
    }
    // For a folder on sda2 the set holds sda2 and sda: imaging sda is refused, imaging sda1 is
    // not.
    if (under.count(source.st_rdev) != 0) {
        return "The destination " + folder + " lies on " + sourcePath + ", the device being imaged";
    }
    return {};
}
