// Spanned volumes: each member holds one range of the volume, in list order.
#include "CSpannedVolumeDevice.h"

CSpannedVolumeDevice::CSpannedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CSpannedVolumeDevice> CSpannedVolumeDevice::Create(const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicMember> members, uint32_t typeCode) {
    if (CountMembersWithDisk(members) == 0) return nullptr;
    return std::make_unique<CSpannedVolumeDevice>(info, std::move(members), typeCode);
}

bool CSpannedVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    uint64_t rem = 0;
    if (!StartRead(buffer, firstSector, sectorCount, rem)) return false;
    uint64_t pos = firstSector;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (const DynamicMember& m : m_members) {
        if (rem == 0) return true;
        if (pos < m.volumeOffset || pos - m.volumeOffset >= m.sectorCount) continue;
        const uint64_t left = m.sectorCount - (pos - m.volumeOffset);
        const uint64_t chunk = rem < left ? rem : left;
        // A member that cannot be read leaves its chunk zero.
        ReadMemberSectors(m, pos - m.volumeOffset, chunk, out);
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
    }
    return rem == 0;
}
