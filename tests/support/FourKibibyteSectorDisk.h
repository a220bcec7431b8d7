// The disk of tests/fixtures/make-4k-sector-disk.sh attached read-only as a loop device of 4096-byte logical
// sectors: a real drive that reports other than 512-byte sectors. Detached again when it goes; needs root.
#pragma once

#include <string>
#include <unistd.h>

#include "FixtureCache.h"
#include "TestSupport.h"

namespace velta::test {

inline constexpr char kFourKibibyteSectorNote[] =
    "4096-byte sectors: partitions and file systems are not read; RAW carving still works";

struct FourKibibyteSectorDisk {
    FourKibibyteSectorDisk() {
        if (::geteuid() != 0) {
            why = "loop devices need root";
            return;
        }
        image = CachedFixture("make-4k-sector-disk.sh", "", "4k-sector-disk.img", why);
        if (image.empty()) return;
        if (RunShell("losetup -r --sector-size 4096 -f --show '" + image + "' 2>/dev/null", &device) != 0) device.clear();
        while (!device.empty() && device.back() == '\n') device.pop_back();
        if (device.empty()) why = "this machine gives no loop device of 4096-byte sectors";
    }
    ~FourKibibyteSectorDisk() {
        if (!device.empty()) RunShell("losetup -d '" + device + "'");
    }
    FourKibibyteSectorDisk(const FourKibibyteSectorDisk&) = delete;
    FourKibibyteSectorDisk& operator=(const FourKibibyteSectorDisk&) = delete;

    // The product name the disk backend gives a device named without one.
    std::string Name() const { return device.substr(device.rfind('/') + 1); }

    std::string why, image, device;  // device is empty when the test must skip for why
};

}  // namespace velta::test
