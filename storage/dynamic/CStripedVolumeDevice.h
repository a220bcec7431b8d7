// A dynamic volume striped across its members in units of 128 sectors.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CStripedVolumeDevice : public CDynamicVolumeDevice {
public:
    CStripedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode = kDynamicStriped);
    // Null unless at least one member has a disk.
    static std::unique_ptr<CStripedVolumeDevice> Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                       uint32_t typeCode = kDynamicStriped);

protected:
    void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) override;
};
