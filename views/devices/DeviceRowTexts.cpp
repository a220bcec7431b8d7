// Row texts of device-list entries, with the Linux device that stands behind each drive letter.
#include "views/devices/DeviceRowTexts.h"

#include <cstdio>
#include <cstring>

#include "engine/model/FileSystemType.h"
#include "platform/DriveLetters.h"
#include "platform/ui/Resources.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Turns a device-list entry into the icon kind and texts of a table row. VolumeRowInfo gathers
// them: the name from VolumeRowName, and under the disk description a line from VolumeDeviceText,
// which looks up the letter's device and mount point. The row data keeps a pointer to the entry
// itself, so the entry must live as long as that pointer is used.
constexpr int kIdsDeviceMountedOn = 61353;  // " on "

}  // namespace

std::string VolumeRowName(const DeviceListItem& item) {
    char label[kDeviceLabelSize + 1] = {};
    // The buffer is one byte longer than the label and zeroed, so a label that fills its whole
    // field still ends.
    std::memcpy(label, item.label, kDeviceLabelSize);
    const char letter = item.driveLetter != 0 ? item.driveLetter : '*';
    char text[kDeviceLabelSize + 64];
    std::snprintf(text, sizeof text, "%c : %s  (%s)", letter, label, FileSystemTypeName(item.fileSystemType));
    return text;
}

std::string VolumeDeviceText(const DeviceListItem& item) {
    if (item.driveLetter == 0 || item.driveLetter == '*') return {};
    const std::string device = velta::DevicePathOfLetter(item.driveLetter);
    if (device.empty()) return {};
    const std::string mountPoint = velta::MountPointOfLetter(item.driveLetter);
    if (mountPoint.empty()) return device;
    return device + velta::ui::LoadStr(kIdsDeviceMountedOn) + mountPoint;
}

DeviceRowInfo VolumeRowInfo(const DeviceListItem& item) {
    DeviceRowInfo info;
    // Floppy is tested first: an entry with both flags set gets the floppy icon.
    info.iconKind = item.floppy != 0 ? kDeviceIconFloppy : item.usb != 0 ? kDeviceIconUsb : kDeviceIconVolume;
    info.name = VolumeRowName(item);
    info.sizeInSectors = item.device != nullptr ? item.device->GetTotalSectors() : 0;
    char description[kDeviceDescriptionSize + 1] = {};
    std::memcpy(description, item.description, kDeviceDescriptionSize);
    info.information = description;
    const std::string device = VolumeDeviceText(item);
    // The line feed goes only between two texts; with an empty description the device line stands
    // alone.
    if (!device.empty()) info.information += (info.information.empty() ? "" : "\n") + device;
    info.itemData = const_cast<DeviceListItem*>(&item);
    return info;
}
