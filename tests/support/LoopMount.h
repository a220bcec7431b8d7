// A file attached to a free loop device (losetup options such as "-o 1048576" or "-P") and one of its volumes
// mounted by the kernel: how a user looks inside a card image. Unmounted and detached again when it goes.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestSupport.h"

namespace velta::test {

class LoopMount {
public:
    // volumeSuffix names the mounted volume after the loop device ("p1" for its first partition); why stays empty
    // when the volume is attached and mounted at mountPoint.
    LoopMount(const std::string& file, const std::string& options, const std::string& volumeSuffix,
              const std::string& mountPoint) {
        if (::geteuid() != 0) {
            why = "loop devices and mounts need root";
            return;
        }
        std::string out;
        if (RunShell("losetup -f --show " + options + " '" + file + "' 2>/dev/null", &out) != 0 || out.empty()) {
            why = "this machine gives no loop device";
            return;
        }
        device = out.substr(0, out.find('\n'));
        volume = device + volumeSuffix;
        std::filesystem::create_directories(mountPoint);
        // Some kernels flag the scan of a partitioned loop without making its partitions; partx adds them.
        if (!volumeSuffix.empty()) RunShell("[ -b '" + volume + "' ] || partx -a '" + device + "' >/dev/null 2>&1");
        if (RunShell("mount '" + volume + "' '" + mountPoint + "' 2>/dev/null") != 0) {
            why = "the kernel cannot mount " + volume;
            return;
        }
        this->mountPoint = mountPoint;
    }
    ~LoopMount() { Release(); }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    // Unmounts and detaches now, so the file can be read as the user reads it afterwards.
    void Release() {
        if (!mountPoint.empty()) RunShell("umount '" + mountPoint + "' >/dev/null 2>&1");
        if (!device.empty()) RunShell("losetup -d '" + device + "' >/dev/null 2>&1");
        mountPoint.clear();
        device.clear();
    }

    std::string why, device, volume, mountPoint;
};

}  // namespace velta::test
