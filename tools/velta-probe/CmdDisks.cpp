// velta-probe disks: number, total sectors, bytes per sector (512), bus type, vendor and product, tab-separated, and
// for a drive of other logical sectors the note that says how it is read.
#include <cstdio>
#include <string>

#include "ProbeCommands.h"
#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"

int CmdDisks(int /*argc*/, char** /*argv*/) {
    const size_t count = velta::GetDiskBackend().ListDisks().size();
    for (size_t n = 0; n < count && n < static_cast<size_t>(kMaxDiskNumber); ++n) {
        CDiskDevice disk(static_cast<int>(n));
        const uint64_t total = disk.GetTotalSectors();
        if (!disk.IsOpen() || total == 0) {
            std::fprintf(stderr, "velta-probe: disk %zu (%s) cannot be opened\n", n, disk.GetDevicePath().c_str());
            continue;
        }
        DISK_GEOMETRY geometry;
        disk.GetGeometry(&geometry);
        DiskInfo info;
        disk.GetDiskInfo(&info);
        std::printf("%zu\t%llu\t%u\t%u\t%s\t%s", n, static_cast<unsigned long long>(total), geometry.BytesPerSector,
                    info.busType, info.vendor, info.product);
        const std::string note = SectorSizeNote(geometry.LogicalBytesPerSector);
        if (!note.empty()) std::printf("\t%s", note.c_str());
        std::printf("\n");
    }
    return 0;
}
