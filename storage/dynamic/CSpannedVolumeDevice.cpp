// Spanned volumes: each member holds one range of the volume, in list order.
#include "CSpannedVolumeDevice.h"

CSpannedVolumeDevice::CSpannedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CSpannedVolumeDevice> CSpannedVolumeDevice::Create(const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicMember> members, uint32_t typeCode) {
    if (CountMembersWithDisk(members) == 0) return nullptr;
    return std::make_unique<CSpannedVolumeDevice>(info, std::move(members), typeCode);
}

void CSpannedVolumeDevice::ReadInside(uint8_t* out, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) {
    uint64_t pos = first;
    uint64_t rem = count;
    for (const DynamicMember& m : m_members) {
        if (rem == 0) return;
        if (pos < m.volumeOffset || pos - m.volumeOffset >= m.sectorCount) continue;
        const uint64_t left = m.sectorCount - (pos - m.volumeOffset);
        const uint64_t chunk = rem < left ? rem : left;
        const MemberRead read = ReadMember(m, pos - m.volumeOffset, chunk, out, pos, unreadable);
        if (read == MemberRead::kGone) MarkGone(pos);
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
        if (read == MemberRead::kGone) break;
    }
    // What no member holds, or lies behind a member that is gone, is not read.
    AppendSectorRun(unreadable, pos, rem);
}
