// The destination check of the image wizard against the device list entry it images.
#include "views/diskimage/ImageSourceGuard.h"

#include "engine/writer/TargetOnSource.h"
#include "storage/device/CDiskDevice.h"

namespace {

std::string NameOf(const DeviceListItem& source) {
    if (source.kind == kDeviceEntryImage) return source.imagePath;
    for (size_t i = 0; i < CountMemberExtents(source); ++i) {
        if (source.extents[i].disk != StoredDiskPlaceholder()) return source.extents[i].disk->GetDevicePath();
    }
    return {};
}

}  // namespace

std::string ImageDestinationRefusal(const DeviceListItem& source, const std::string& imagePath) {
    if (source.kind == kDeviceEntryImage) return ImageDestinationRefusal(PlaceOfSource(source), NameOf(source), imagePath);
    // An image of a failing volume is made to get off its disk: nothing of it goes onto that disk, whatever part.
    SourcePlace disks;
    for (size_t i = 0; i < CountMemberExtents(source); ++i) {
        if (source.extents[i].disk != StoredDiskPlaceholder()) AddSourcePath(disks, source.extents[i].disk->GetDevicePath());
    }
    return ImageDestinationRefusal(disks, NameOf(source), imagePath);
}

std::string ImageDestinationRefusal(const DiskListItem& source, const std::string& imagePath) {
    const std::string name = source.kind == kDiskEntryImage ? std::string(source.imagePath)
                             : source.disk != nullptr        ? source.disk->GetDevicePath()
                                                             : std::string();
    return ImageDestinationRefusal(PlaceOfSource(source), name, imagePath);
}
