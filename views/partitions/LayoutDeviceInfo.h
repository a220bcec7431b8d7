// The scanned device as the partition layout's header shows it.
#pragma once

#include <cstdint>
#include <string>

enum LayoutDeviceKind : int { kLayoutDisk = 0, kLayoutUsbDisk = 1, kLayoutImageFile = 2, kLayoutPartition = 3 };

struct LayoutDeviceInfo {
    std::string caption;
    int kind = kLayoutDisk;
    uint64_t totalSectors = 0;
};
