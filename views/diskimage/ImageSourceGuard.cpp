// The destination check of the image wizard against the device list entry it images.
#include "views/diskimage/ImageSourceGuard.h"

#include "storage/device/CDiskDevice.h"
#include "storage/image/ImageDestination.h"

std::string ImageDestinationRefusal(const DeviceListItem& source, const std::string& imagePath) {
    if (source.kind == kDeviceEntryImage) return CheckImageDestination(source.imagePath, imagePath);
    for (size_t i = 0; i < CountMemberExtents(source); ++i) {
        const CDiskDevice* disk = source.extents[i].disk;
        if (disk == StoredDiskPlaceholder()) continue;
        std::string why = CheckImageDestination(disk->GetDevicePath(), imagePath);
        if (!why.empty()) return why;
    }
    return {};
}

std::string ImageDestinationRefusal(const DiskListItem& source, const std::string& imagePath) {
    if (source.kind == kDiskEntryImage) return CheckImageDestination(source.imagePath, imagePath);
    if (source.disk == nullptr) return {};
    return CheckImageDestination(source.disk->GetDevicePath(), imagePath);
}
