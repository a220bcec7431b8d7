// The program's own folder against a job's source, through the one rule that judges a target.
#include "wizard/rules/OwnFolderOnSource.h"

#include <cstdio>

#include "wizard/rules/SaveTargetDevice.h"

bool OwnFolderLiesOnSource(const std::string& folder, const DeviceListItem& source) {
    return IsSaveOnSourceDrive(folder, &source);
}

bool OwnFolderLiesOnSourcePath(const std::string& folder, const std::string& sourcePath) {
    // An image entry of that path: a block device counts as the device it is.
    DeviceListItem entry{};
    entry.kind = kDeviceEntryImage;
    std::snprintf(entry.imagePath, sizeof entry.imagePath, "%s", sourcePath.c_str());
    return OwnFolderLiesOnSource(folder, entry);
}
