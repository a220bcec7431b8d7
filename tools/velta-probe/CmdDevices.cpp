// velta-probe devices: the device list in list order, one entry a line, tab-separated:
// kind, letter ("*" when none), file system, label, dynamic, floppy, USB, extents "disk:start+count" (comma-separated),
// description (member lines joined by " | ").
#include <cinttypes>
#include <cstdio>
#include <string>

#include "ProbeCommands.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"

int CmdDevices(int /*argc*/, char** /*argv*/) {
    DiskList disks;
    CollectPhysicalDisks(disks);
    DeviceList volumes;
    CCollectAllBasicPartitionandDynamicVolume().CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    for (const DeviceListItem* item : volumes) {
        std::string extents;
        for (size_t i = 0; i < kDeviceListMaxExtents && item->extents[i].disk != nullptr; ++i) {
            char text[80];
            std::snprintf(text, sizeof text, "%s%d:%" PRIu64 "+%" PRIu64, i == 0 ? "" : ",", item->extents[i].disk->GetDiskNumber(),
                          item->extents[i].startSector, item->extents[i].sectorCount);
            extents += text;
        }
        std::string description;
        for (const char* c = item->description; *c != 0; ++c) description += *c == '\n' ? std::string(" | ") : std::string(1, *c);
        std::printf("%u\t%c\t%s\t%s\t%u\t%u\t%u\t%s\t%s\n", item->kind, item->driveLetter != 0 ? item->driveLetter : '*',
                    FileSystemTypeName(item->fileSystemType), item->label, item->dynamic, item->floppy, item->usb,
                    extents.empty() ? "-" : extents.c_str(), description.c_str());
    }
    return 0;
}
