// An ext2 volume made by mke2fs -d on a loop device and mounted read-write by the kernel, as a user's home volume
// would be: a real block device being read, with folders on it. Unmounted and detached again when it goes; needs
// root, losetup, mke2fs and a kernel that mounts ext2.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestSupport.h"

namespace velta::test {

class MountedExt2Volume {
public:
    // Made in dir with the files of content (a folder); why stays empty when the volume is attached and mounted.
    MountedExt2Volume(const std::string& dir, const std::string& content) {
        if (::geteuid() != 0) {
            why = "loop devices and mounts need root";
            return;
        }
        if (!ToolsInstalled({"losetup", "mke2fs", "mount"})) {
            why = "losetup, mke2fs or mount is missing";
            return;
        }
        const std::string image = dir + "/ext2-volume.img";
        if (RunShell("mke2fs -q -F -t ext2 -b 1024 -d '" + content + "' '" + image + "' 8M >/dev/null 2>&1") != 0) {
            why = "mke2fs -d failed";
            return;
        }
        std::string out;
        if (RunShell("losetup -f --show '" + image + "' 2>/dev/null", &out) != 0 || out.empty()) {
            why = "this machine gives no loop device";
            return;
        }
        device = out.substr(0, out.find('\n'));
        const std::string at = dir + "/mnt";
        std::filesystem::create_directories(at);
        if (RunShell("mount -t ext2 '" + device + "' '" + at + "' >/dev/null 2>&1") != 0) {
            why = "the kernel cannot mount ext2 here";
            return;
        }
        mountPoint = at;
    }
    ~MountedExt2Volume() {
        if (!mountPoint.empty()) RunShell("umount '" + mountPoint + "' >/dev/null 2>&1");
        if (!device.empty()) RunShell("losetup -d '" + device + "' >/dev/null 2>&1");
    }
    MountedExt2Volume(const MountedExt2Volume&) = delete;
    MountedExt2Volume& operator=(const MountedExt2Volume&) = delete;

    std::string why, device, mountPoint;
};

}  // namespace velta::test
