// Striped volumes: stripe units of 128 sectors go to the members in turn.
#include "CStripedVolumeDevice.h"

// Spreads a volume over its members in rows of one stripe unit each, with no redundancy, so a
// sector its member cannot give is lost. ReadInside cuts the request at unit borders and reads
// each piece from one member. Sectors lost while the disk is still there are named and reading
// goes on; a gone disk marks the volume gone and ends the read.
CStripedVolumeDevice::CStripedVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CStripedVolumeDevice> CStripedVolumeDevice::Create(const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicMember> members, uint32_t typeCode) {
    if (CountMembersWithDisk(members) == 0) return nullptr;
    return std::make_unique<CStripedVolumeDevice>(info, std::move(members), typeCode);
}

void CStripedVolumeDevice::ReadInside(uint8_t* out, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) {
    const uint64_t n = m_members.size();
    // An empty member list would make the row and member arithmetic below divide by zero.
    if (n == 0) {
        AppendSectorRun(unreadable, first, count);
        return;
    }
    const uint64_t s = kDynamicStripeSectors;
    uint64_t pos = first;
    uint64_t rem = count;
    while (rem != 0) {
        const uint64_t row = pos / (s * n);
        const DynamicMember& m = m_members[(pos / s) % n];
        const uint64_t chunk = rem < s - pos % s ? rem : s - pos % s;
        // With three members, sector 1000 is in unit 7, so row 2 on member 1, at 2 * 128 + 104 =
        // 360; at most 24 sectors are left in that unit.
        const uint64_t inMember = row * s + pos % s;
        // A stripe unit outside the member's own sectors would read whatever follows the member on its disk.
        MemberRead read = MemberRead::kPart;
        // The buffer arrives zeroed, so naming the sectors is enough. read stays kPart, because
        // this says nothing about the disk, and the loop goes on.
        if (inMember < m.volumeOffset) {
            AppendSectorRun(unreadable, pos, chunk);
        } else {
            read = ReadMember(m, inMember - m.volumeOffset, chunk, out, pos, unreadable);
        }
        if (read == MemberRead::kGone) MarkGone(pos);
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
        if (read == MemberRead::kGone) break;
    }
    // rem is zero unless the loop stopped at a gone member; then the whole rest is named, units on
    // other members included.
    AppendSectorRun(unreadable, pos, rem);
}
