// Simple volumes: one member read straight through.
#include "CSimpleVolumeDevice.h"

CSimpleVolumeDevice::CSimpleVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CSimpleVolumeDevice> CSimpleVolumeDevice::Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                                                 uint32_t typeCode) {
    if (CountMembersWithDisk(members) != 1) return nullptr;
    return std::make_unique<CSimpleVolumeDevice>(info, std::move(members), typeCode);
}

bool CSimpleVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    uint64_t n = 0;
    if (!StartRead(buffer, firstSector, sectorCount, n)) return false;
    if (m_members.empty() || m_members.front().disk == nullptr) return false;
    return ReadMemberSectors(m_members.front(), firstSector, n, buffer);
}
