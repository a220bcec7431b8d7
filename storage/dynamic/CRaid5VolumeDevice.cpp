// RAID-5 volumes: left-symmetric stripes of 128 sectors; a unit whose member cannot be read is the XOR of the others.
#include "CRaid5VolumeDevice.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Maps volume sectors to rows of one stripe unit per member, reads each unit from the member that
// holds it, and rebuilds from the other members what that one loses. ReadInside does the mapping
// and calls ReadUnit; the runs ReadUnit reports as lost go to Rebuild, which calls ReadUnit again
// on the other members. Only sectors that Rebuild fails on too reach the caller's list. When a
// rebuild fails and CountMembersDown finds two or more members down, the volume is marked gone and
// reading stops.
CRaid5VolumeDevice::CRaid5VolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members, uint32_t typeCode)
    : CDynamicVolumeDevice(info, std::move(members), typeCode) {}

std::unique_ptr<CRaid5VolumeDevice> CRaid5VolumeDevice::Create(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                                               uint32_t typeCode) {
    // One member leaves no data unit per row (the row arithmetic would divide by zero).
    if (members.size() < 2 || CountMembersWithDisk(members) + 1 < members.size()) return nullptr;
    return std::make_unique<CRaid5VolumeDevice>(info, std::move(members), typeCode);
}

CDynamicVolumeDevice::MemberRead CRaid5VolumeDevice::ReadUnit(const DynamicMember& m, uint64_t rowSector, uint64_t count,
                                                             uint8_t* buffer, uint64_t volumeSector,
                                                             std::vector<SectorRun>& unreadable) {
    // Rows are counted from the volume's start, so a member with an offset holds nothing below it;
    // the test also keeps the unsigned subtraction from wrapping.
    if (rowSector >= m.volumeOffset) return ReadMember(m, rowSector - m.volumeOffset, count, buffer, volumeSector, unreadable);
    std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
    AppendSectorRun(unreadable, volumeSector, count);
    return MemberRead::kPart;
}

// Data and parity units are treated alike: the XOR of the other units in a row gives the absent
// one, whichever kind it is. With two members this comes down to a copy of the other member.
bool CRaid5VolumeDevice::Rebuild(size_t index, uint64_t rowSector, const SectorRun& run, uint8_t* out,
                                 std::vector<SectorRun>& unreadable) {
    const size_t bytes = static_cast<size_t>(run.sectorCount) * kSectorSize;
    std::vector<uint8_t> other(bytes);
    std::vector<bool> lost(static_cast<size_t>(run.sectorCount), false);
    std::vector<SectorRun> otherLost;
    uint64_t lostCount = 0;
    // Once each sector of the run has been lost by some other member, asking further members
    // cannot help.
    for (size_t i = 0; i < m_members.size() && lostCount < run.sectorCount; ++i) {
        if (i == index) continue;
        otherLost.clear();
        ReadUnit(m_members[i], rowSector, run.sectorCount, other.data(), run.firstSector, otherLost);
        for (size_t b = 0; b < bytes; ++b) out[b] ^= other[b];
        for (const SectorRun& r : otherLost) {
            for (uint64_t s = r.firstSector - run.firstSector; s < r.firstSector - run.firstSector + r.sectorCount; ++s) {
                // A sector that several members lose is counted once, so lostCount can be compared
                // with the run's length.
                lostCount += lost[static_cast<size_t>(s)] ? 0 : 1;
                lost[static_cast<size_t>(s)] = true;
            }
        }
    }
    for (uint64_t s = 0; s < run.sectorCount; ++s) {
        if (!lost[static_cast<size_t>(s)]) continue;
        // A lost sector holds the XOR of only some units at this point, which is neither data nor
        // the promised zeros.
        std::memset(out + s * kSectorSize, 0, kSectorSize);
        AppendSectorRun(unreadable, run.firstSector + s, 1);
    }
    return lostCount == 0;
}

size_t CRaid5VolumeDevice::CountMembersDown() const {
    size_t n = 0;
    for (const DynamicMember& m : m_members) n += m.disk == nullptr || IsMemberGone(m) ? 1 : 0;
    return n;
}

void CRaid5VolumeDevice::ReadInside(uint8_t* out, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) {
    const uint64_t n = m_members.size();
    // With fewer than two members, n - 1 would be zero as a divisor or, for n = 0, wrap around.
    if (n < 2) {
        AppendSectorRun(unreadable, first, count);
        return;
    }
    const uint64_t s = kDynamicStripeSectors;
    const uint64_t end = first + count;
    std::vector<SectorRun> lost;
    for (uint64_t pos = first; pos < end;) {
        const uint64_t row = pos / (s * (n - 1));
        const uint64_t parity = row % n;
        const uint64_t dataUnit = (pos / s) % (n - 1);
        // parity counts back from the last member and is not an index: the row's parity lies on
        // member n - 1 - parity, and its data units start on the member after that, wrapping
        // round. With three members, sector 300 gives row 1, parity 1 and data unit 0, hence
        // member 2 at rowSector 172; member 1 holds that row's parity.
        const size_t index = static_cast<size_t>((dataUnit + n - parity) % n);
        const uint64_t chunk = std::min(end - pos, s - pos % s);
        const uint64_t rowSector = row * s + pos % s;
        lost.clear();
        ReadUnit(m_members[index], rowSector, chunk, out, pos, lost);
        // What the unit's member could not give is the XOR of the same sectors of the others.
        std::optional<uint64_t> goneAt;
        for (const SectorRun& run : lost) {
            const uint64_t at = run.firstSector - pos;
            if (!Rebuild(index, rowSector + at, run, out + at * kSectorSize, unreadable) && !goneAt &&
                CountMembersDown() >= 2) {
                // The remaining runs of this unit are still rebuilt, as they may succeed; the
                // volume is marked gone at the first run that failed.
                goneAt = run.firstSector;
            }
        }
        pos += chunk;
        out += chunk * kSectorSize;
        // With two members down, little more can be rebuilt.
        if (goneAt) {
            MarkGone(*goneAt);
            AppendSectorRun(unreadable, pos, end - pos);
            return;
        }
    }
}
