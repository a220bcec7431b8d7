// Floppy drives "A" and "B" as device-list entries.
#pragma once

#include "DeviceEnumeration.h"

class CCollectFloppyDiskDevice {
public:
    // Drive B is looked at only when drive A is a floppy drive.
    void CollectFloppyDiskDevice(DeviceList& volumes);
};
