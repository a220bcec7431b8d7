// velta-recovery: until the main window exists, it lists the disks it sees.
#include <cstdio>

#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"

int main() {
    std::printf("Velta Recovery 3.1.0.0\n");
    const size_t count = velta::GetDiskBackend().ListDisks().size();
    int shown = 0;
    for (size_t n = 0; n < count && n < static_cast<size_t>(kMaxDiskNumber); ++n) {
        CDiskDevice disk(static_cast<int>(n));
        const uint64_t total = disk.GetTotalSectors();
        if (!disk.IsOpen() || total == 0) continue;
        DiskInfo info;
        disk.GetDiskInfo(&info);
        std::printf("Disk %zu: %s %s %s, %llu sectors (%.2f GB) [%s]\n", n, info.vendor, info.product, info.busName,
                    static_cast<unsigned long long>(total), static_cast<double>(total) * 512.0 / (1u << 30),
                    disk.GetDevicePath().c_str());
        ++shown;
    }
    if (shown == 0) std::printf("No disk can be opened (reading disks needs root; VELTA_DISK_IMAGES names image files).\n");
    return 0;
}
