// The same-drive test by letter over a collected volume list.
#include "wizard/rules/ChosenDevice.h"

namespace {

// A whole disk carries "*" in place of a letter.
bool HasLetter(const DeviceListItem& item) { return item.driveLetter != 0 && item.driveLetter != '*'; }

}  // namespace

bool IsDriveOnChosenDevice(const DeviceListItem* chosen, const DeviceEntryList& volumes, char letter) {
    if (chosen == nullptr || chosen->kind == kDeviceEntryImage) return false;
    if (HasLetter(*chosen)) return chosen->driveLetter == letter;
    const DeviceListItem* other = FindVolumeByDriveLetter(volumes, letter);
    return other != nullptr && VolumesOverlap(*chosen, *other);
}
