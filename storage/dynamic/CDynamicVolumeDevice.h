// The body the five dynamic volume devices share: volume facts, members, the common read start and identity.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "IDynamicDevice.h"

class CDynamicVolumeDevice : public IDynamicDevice {
public:
    CDynamicVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode);

    // What the members give; a sector none can give is zeros and named, as is the part of a request past the end.
    // True when every sector inside the volume was read.
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    // Set once a read found the volume's data gone with a member (for a mirror or RAID-5: gone with more members
    // than it can do without); from then on no member is asked.
    std::optional<uint64_t> GoneAtSector() override;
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
    // Reads count sectors from first on, all inside the volume, into buffer (zeroed), appending in order the volume
    // sectors that could not be read to unreadable.
    virtual void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) = 0;

    enum class MemberRead { kWhole, kPart, kGone };
    // Reads count sectors of a member from memberSector on, naming those it could not give as volume sectors from
    // volumeSector on. A member without a disk, or asked past its own sectors, gives none. kGone: sectors were lost
    // because the member's disk is gone.
    static MemberRead ReadMember(const DynamicMember& m, uint64_t memberSector, uint64_t count, uint8_t* buffer,
                                 uint64_t volumeSector, std::vector<SectorRun>& unreadable);
    static bool IsMemberGone(const DynamicMember& m);
    void MarkGone(uint64_t volumeSector);

    DynamicVolumeInfo m_info;
    std::vector<DynamicMember> m_members;
    uint32_t m_typeCode;

private:
    static constexpr uint64_t kNotGone = UINT64_MAX;
    std::atomic<uint64_t> m_goneAt{kNotGone};
};

// How many members have a disk.
size_t CountMembersWithDisk(const std::vector<DynamicMember>& members);
