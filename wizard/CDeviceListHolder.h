// The disks and volumes a device page lists, collected afresh on every refresh and owned until the next one.
#pragma once

#include <string>

#include "storage/enumeration/DeviceEnumeration.h"

class CDeviceListHolder {
public:
    CDeviceListHolder() = default;
    ~CDeviceListHolder() { Clear(); }
    CDeviceListHolder(const CDeviceListHolder&) = delete;
    CDeviceListHolder& operator=(const CDeviceListHolder&) = delete;

    // Volumes (with their devices) go first, then the disks they read through.
    void Clear();
    // The disks, then their volumes in drive-letter order; false (and nothing listed) when no disk opens.
    bool Collect();
    // One entry over every sector of the disk for every disk no listed volume lies on.
    void AddWholeDiskEntries();

    DiskList disks;
    DeviceList volumes;
};

// True when the entry's device reads its first sector: the stand-in for "the volume is mounted and usable".
bool VolumeReadsFirstSector(const DeviceListItem& item);
// The volume names on a disk, one "%c : %s  (%s)" line each, or "RAW" when none lies on it; for a disk whose
// sectors are not 512 bytes, the note that says it is read only whole.
std::string ListVolumesOnDisk(const DeviceEntryList& volumes, CDiskDevice* disk);
