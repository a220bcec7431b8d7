// RAID-5 volumes: left-symmetric stripes of 128 sectors; a unit whose member cannot be read is the XOR of the others.
#include "CRaid5VolumeDevice.h"

#include <vector>

CRaid5VolumeDevice::CRaid5VolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CRaid5VolumeDevice> CRaid5VolumeDevice::Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                                               uint32_t typeCode) {
    // One member leaves no data unit per row (the row arithmetic would divide by zero).
    if (members.size() < 2 || CountMembersWithDisk(members) + 1 < members.size()) return nullptr;
    return std::make_unique<CRaid5VolumeDevice>(info, std::move(members), typeCode);
}

bool CRaid5VolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    uint64_t rem = 0;
    if (!StartRead(buffer, firstSector, sectorCount, rem)) return false;
    const uint64_t n = m_members.size();
    if (n < 2) return false;
    const uint64_t s = kDynamicStripeSectors;
    uint64_t pos = firstSector;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (rem != 0) {
        const uint64_t row = pos / (s * (n - 1));
        const uint64_t parity = row % n;
        const uint64_t dataUnit = (pos / s) % (n - 1);
        const uint64_t index = (dataUnit + n - parity) % n;
        const uint64_t chunk = rem < s - pos % s ? rem : s - pos % s;
        const uint64_t inVolumeRow = row * s + pos % s;
        auto readMember = [&](const DynamicMember& m, void* into) {
            return inVolumeRow >= m.volumeOffset && ReadMemberSectors(m, inVolumeRow - m.volumeOffset, chunk, into);
        };
        if (!readMember(m_members[index], out)) {
            std::vector<uint8_t> other(static_cast<size_t>(chunk) * kSectorSize);
            for (uint64_t i = 0; i < n; ++i) {
                if (i == index) continue;
                if (!readMember(m_members[i], other.data())) return false;
                for (size_t b = 0; b < other.size(); ++b) out[b] ^= other[b];
            }
        }
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
    }
    return true;
}
