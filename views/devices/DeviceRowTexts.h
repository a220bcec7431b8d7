// What a device-list entry shows in the device view: its icon kind, name, capacity and information texts.
#pragma once

#include <string>

#include "storage/device/DeviceListItem.h"
#include "views/devices/DeviceRow.h"

// "%c : %s  (%s)": the letter ("*" without one), the label and the file-system name.
std::string VolumeRowName(const DeviceListItem& item);

// The Linux device behind the letter and, when mounted, where: "/dev/sdb1" or "/dev/sdb1 on /media/stick"; empty
// when the letter names no device (a partition of an image disk).
std::string VolumeDeviceText(const DeviceListItem& item);

// A volume, floppy or whole-disk row: floppy and USB icons by the entry's flags, the device's sector count, the disk
// description with the device line below it.
DeviceRowInfo VolumeRowInfo(const DeviceListItem& item);
