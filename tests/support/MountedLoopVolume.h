// A whole NTFS volume made by mkntfs on a loop device and mounted through ntfs-3g: a real block device being read,
// with a folder on it. Unmounted and detached again when it goes; needs root, losetup, mkntfs and ntfs-3g.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestSupport.h"

namespace velta::test {

class MountedLoopVolume {
public:
    // Made in dir; why stays empty when the volume is attached and mounted.
    explicit MountedLoopVolume(const std::string& dir, const std::string& size = "8M") {
        if (::geteuid() != 0) {
            why = "loop devices need root";
            return;
        }
        if (!ToolsInstalled({"losetup", "mkntfs", "ntfs-3g"})) {
            why = "losetup, mkntfs or ntfs-3g is missing";
            return;
        }
        const std::string image = dir + "/loop-ntfs.img";
        if (RunShell("truncate -s " + size + " '" + image + "' && mkntfs -F -q -f '" + image + "' >/dev/null 2>&1") != 0) {
            why = "mkntfs failed";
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
        if (RunShell("ntfs-3g '" + device + "' '" + at + "' >/dev/null 2>&1") != 0) {
            why = "ntfs-3g cannot mount here (no FUSE)";
            return;
        }
        mountPoint = at;
    }
    ~MountedLoopVolume() {
        if (!mountPoint.empty()) RunShell("umount '" + mountPoint + "' >/dev/null 2>&1");
        if (!device.empty()) RunShell("losetup -d '" + device + "' >/dev/null 2>&1");
    }
    MountedLoopVolume(const MountedLoopVolume&) = delete;
    MountedLoopVolume& operator=(const MountedLoopVolume&) = delete;

    std::string why, device, mountPoint;
};

}  // namespace velta::test
