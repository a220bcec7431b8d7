// The body the five dynamic volume devices share: volume facts, members, the common read start and identity.
#pragma once

#include <vector>

#include "IDynamicDevice.h"

class CDynamicVolumeDevice : public IDynamicDevice {
public:
    CDynamicVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode);

    uint64_t GetTotalSectors() override { return m_info.sizeSectors; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsSameVolume(IDynamicDevice* other) override;
    uint32_t GetVolumeType() override { return m_typeCode; }
    uint32_t GetFileSystemType() override { return m_info.fileSystemCode; }
    void GetMembers(std::vector<const DynamicMember*>& members) override;
    char GetDriveLetter() override;

    const DynamicVolumeInfo& GetInfo() const { return m_info; }

protected:
    // Zeroes the caller's buffer and clips the request to the volume: false when it starts past the end or asks
    // for more sectors than the volume has; otherwise n is the number of sectors to deliver.
    bool StartRead(void* buffer, uint64_t first, uint64_t count, uint64_t& n);
    // Reads from a member's disk at a sector relative to the member; false without a disk, past the member's
    // sectors, or when the disk read fails.
    static bool ReadMemberSectors(const DynamicMember& m, uint64_t memberSector, uint64_t count, void* buffer);

    DynamicVolumeInfo m_info;
    std::vector<DynamicMember> m_members;
    uint32_t m_typeCode;
};

// How many members have a disk.
size_t CountMembersWithDisk(const std::vector<DynamicMember>& members);
