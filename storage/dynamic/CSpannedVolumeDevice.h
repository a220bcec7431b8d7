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

protected:
    void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) override;
};
