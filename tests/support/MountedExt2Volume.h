// An ext2 volume made by mke2fs -d on a loop device and mounted read-write by the kernel, as a user's home volume
// would be: a real block device being read, with folders on it. Unmounted and detached again when it goes; needs
// root, losetup, mke2fs and a kernel that mounts ext2.
#pragma once

#include <optional>
#include <string>
#include <unistd.h>

#include "LoopMount.h"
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
        loop.emplace(image, "", "", dir + "/mnt");
        why = loop->why;
        device = loop->device;
        mountPoint = loop->mountPoint;
    }
    MountedExt2Volume(const MountedExt2Volume&) = delete;
    MountedExt2Volume& operator=(const MountedExt2Volume&) = delete;

    std::string why, device, mountPoint;

private:
    std::optional<LoopMount> loop;
};

}  // namespace velta::test
