// A dynamic volume whose members follow one another.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CSpannedVolumeDevice : public CDynamicVolumeDevice {
public:
    CSpannedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode = kDynamicSpanned);
    // Null unless at least one member has a disk.
    static std::unique_ptr<CSpannedVolumeDevice> Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                       uint32_t typeCode = kDynamicSpanned);

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
};
