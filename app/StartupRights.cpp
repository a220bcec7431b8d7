// The start-up rights decision over the disk setting and the process's credentials.
#include "app/StartupRights.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DiskBackend.h"

namespace {

// Why the image cannot be read, or empty when it can.
std::string ImageProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once, before another library call can change it.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return "it does not exist";
        if (error == EACCES || error == EPERM) return "there is no permission to read it";
        return std::strerror(error);
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so the type is checked too, on the open descriptor
    // and thus on the very file that was opened.
    const bool image = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    ::close(fd);
    return image ? std::string() : "it is neither a file nor a disk";
}

}  // namespace

std::optional<bool> DiskImagesReadable(const std::string& setting) {
    const std::vector<velta::DiskSource> disks = velta::ImageDiskBackend(setting).ListDisks();
    // No value is not the same as false: it tells HasStartupRights that no disk image was named
    // and the system's check decides.
    if (disks.empty()) return std::nullopt;
    return DiskImageRefusal(setting).empty();
}

std::string DiskImageRefusal(const std::string& setting) {
    for (const velta::DiskSource& disk : velta::ImageDiskBackend(setting).ListDisks()) {
        const std::string problem = ImageProblem(disk.path);
        if (!problem.empty()) return "The disk image \"" + disk.path + "\" cannot be read: " + problem + ".";
    }
    return {};
}

bool HasStartupRights(velta::ISystemInfo& system, const char* diskImages) {
    if (diskImages != nullptr && *diskImages != 0) {
        // The condition tests whether there is an answer, not what it is. Named but unreadable
        // images therefore return false, even for an administrator.
        if (const std::optional<bool> readable = DiskImagesReadable(diskImages)) return *readable;
    }
    return system.IsAdministrator();
}
