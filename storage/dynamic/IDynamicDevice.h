// A dynamic volume presented as one device of 512-byte sectors.
#pragma once

#include <vector>

#include "DynamicVolumeTypes.h"
#include "storage/device/IStorageDevice.h"

class IDynamicDevice : public IStorageDevice {
public:
    virtual bool IsSameVolume(IDynamicDevice* other) = 0;
    virtual uint32_t GetVolumeType() = 0;
    virtual uint32_t GetFileSystemType() = 0;
    // Appends pointers to the device's own member records (a mirror: its plexes' members, plex by plex).
    virtual void GetMembers(std::vector<const DynamicMember*>& members) = 0;
    virtual char GetDriveLetter() = 0;
};
