// A dynamic volume of one member.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CSimpleVolumeDevice : public CDynamicVolumeDevice {
public:
    CSimpleVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode = kDynamicSimple);
    // Null unless exactly one member has a disk.
    static std::unique_ptr<CSimpleVolumeDevice> Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                       uint32_t typeCode = kDynamicSimple);

protected:
    void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) override;
};
