// The start-up rights decision over the disk setting and the process's credentials.
#include "app/StartupRights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DiskBackend.h"

namespace {

bool CanReadImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool image = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    ::close(fd);
    return image;
}

}  // namespace

std::optional<bool> DiskImagesReadable(const std::string& setting) {
    const std::vector<velta::DiskSource> disks = velta::ImageDiskBackend(setting).ListDisks();
    if (disks.empty()) return std::nullopt;
    for (const velta::DiskSource& disk : disks) {
        if (!CanReadImage(disk.path)) return false;
    }
    return true;
}

bool HasStartupRights(velta::ISystemInfo& system, const char* diskImages) {
    if (diskImages != nullptr && *diskImages != 0) {
        if (const std::optional<bool> readable = DiskImagesReadable(diskImages)) return *readable;
    }
    return system.IsAdministrator();
}
