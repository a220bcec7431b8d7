// Whether a drive letter names the volume chosen for recovery, or one that shares its sectors.
#pragma once

#include "storage/enumeration/DeviceEnumeration.h"

// False without a chosen entry or for an image entry; by letter when the chosen volume has one; otherwise true when
// the volume of that letter in volumes overlaps the chosen one on the same disk.
bool IsDriveOnChosenDevice(const DeviceListItem* chosen, const DeviceEntryList& volumes, char letter);
