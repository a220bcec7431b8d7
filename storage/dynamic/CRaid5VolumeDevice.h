// A dynamic volume striped with rotating parity (left-symmetric); what one member cannot give is rebuilt by XOR.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CRaid5VolumeDevice : public CDynamicVolumeDevice {
public:
    CRaid5VolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode = kDynamicRaid5);
    // Null unless there are two members or more and all, or all but one, have a disk.
    static std::unique_ptr<CRaid5VolumeDevice> Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                       uint32_t typeCode = kDynamicRaid5);

protected:
    void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) override;

private:
    // Reads count sectors of a member from rowSector on (counted as the rows count them, before the member's volume
    // offset is taken off), naming those it could not give as volume sectors from volumeSector on.
    static MemberRead ReadUnit(const DynamicMember& m, uint64_t rowSector, uint64_t count, uint8_t* buffer,
                               uint64_t volumeSector, std::vector<SectorRun>& unreadable);
    // Fills run (zeros in out) from the other members than index; the sectors one of them could not give stay zero
    // and are named. True when none was lost.
    bool Rebuild(size_t index, uint64_t rowSector, const SectorRun& run, uint8_t* out, std::vector<SectorRun>& unreadable);
    // Members without a disk or whose disk is gone.
    size_t CountMembersDown() const;
};
