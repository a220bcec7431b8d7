// A dynamic volume striped with rotating parity (left-symmetric); one missing member is rebuilt by XOR.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CRaid5VolumeDevice : public CDynamicVolumeDevice {
public:
    CRaid5VolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode = kDynamicRaid5);
    // Null unless there are two members or more and all, or all but one, have a disk.
    static std::unique_ptr<CRaid5VolumeDevice> Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                       uint32_t typeCode = kDynamicRaid5);

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
};
