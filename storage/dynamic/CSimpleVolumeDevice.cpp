// Simple volumes: one member read straight through.
#include "CSimpleVolumeDevice.h"

// Passes a read straight to the first member, volume sector for member sector, with no offset
// taken off. ReadMember names the sectors it could not give; if the disk is gone, the volume is
// marked gone at the start of the request, not at the first lost sector.
CSimpleVolumeDevice::CSimpleVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CSimpleVolumeDevice> CSimpleVolumeDevice::Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                                                 uint32_t typeCode) {
    if (CountMembersWithDisk(members) != 1) return nullptr;
    return std::make_unique<CSimpleVolumeDevice>(info, std::move(members), typeCode);
}

void CSimpleVolumeDevice::ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) {
    if (m_members.empty()) {
        AppendSectorRun(unreadable, first, count);
        return;
    }
    if (ReadMember(m_members.front(), first, count, buffer, first, unreadable) == MemberRead::kGone) MarkGone(first);
}
