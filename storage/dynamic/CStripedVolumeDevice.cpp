// Striped volumes: stripe units of 128 sectors go to the members in turn.
#include "CStripedVolumeDevice.h"

CStripedVolumeDevice::CStripedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CStripedVolumeDevice> CStripedVolumeDevice::Create(const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicMember> members, uint32_t typeCode) {
    if (CountMembersWithDisk(members) == 0) return nullptr;
    return std::make_unique<CStripedVolumeDevice>(info, std::move(members), typeCode);
}

bool CStripedVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    uint64_t rem = 0;
    if (!StartRead(buffer, firstSector, sectorCount, rem)) return false;
    const uint64_t n = m_members.size();
    if (n == 0) return false;
    const uint64_t s = kDynamicStripeSectors;
    uint64_t pos = firstSector;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (rem != 0) {
        const uint64_t row = pos / (s * n);
        const DynamicMember& m = m_members[(pos / s) % n];
        const uint64_t chunk = rem < s - pos % s ? rem : s - pos % s;
        const uint64_t inMember = row * s + pos % s;
        // A stripe unit outside the member's own sectors would read whatever follows the member on its disk.
        if (inMember < m.volumeOffset || inMember - m.volumeOffset > m.sectorCount ||
            chunk > m.sectorCount - (inMember - m.volumeOffset)) {
            return false;
        }
        if (m.disk != nullptr) ReadMemberSectors(m, inMember - m.volumeOffset, chunk, out);
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
    }
    return true;
}
