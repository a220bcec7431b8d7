// Shared parts of the dynamic volume devices.
#include "CDynamicVolumeDevice.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "platform/DriveLetters.h"
#include "storage/device/CDiskDevice.h"
#include "storage/partition/PartitionTable.h"

// Serves reads of a volume laid out over members on several disks. The public reads check the
// range, zero the buffer and pass only the part inside the volume to ReadInside. ReadMember
// fetches one piece of one member and reports its losses in volume sectors, without marking the
// volume gone itself. Once MarkGone has stored a sector, later reads are no longer passed on and
// come back as zeros. The remaining methods compare volumes and find a drive letter from the
// member list.
CDynamicVolumeDevice::CDynamicVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                           uint32_t typeCode)
    : m_info(info), m_members(std::move(members)), m_typeCode(typeCode) {}

bool CDynamicVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    std::vector<SectorRun> unreadable;
    return ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
}

bool CDynamicVolumeDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                       std::vector<SectorRun>& unreadable) {
    unreadable.clear();
    if (buffer == nullptr) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // Zeroing first means that whatever is not read later is already zero, so the buffer must hold
    // the full request even when it is out of range.
    std::memset(out, 0, static_cast<size_t>(sectorCount) * kSectorSize);
    const uint64_t size = m_info.sizeSectors;
    // Such a request is refused whole: on a volume of 100 sectors, 120 from sector 0 reads
    // nothing. Passing this test also keeps the subtraction below from wrapping.
    if (firstSector > size || sectorCount > size) {
        AppendSectorRun(unreadable, firstSector, sectorCount);
        return false;
    }
    const uint64_t n = std::min(sectorCount, size - firstSector);
    if (GoneAtSector()) {
        AppendSectorRun(unreadable, firstSector, n);
    } else {
        ReadInside(out, firstSector, n, unreadable);
    }
    // Taken before the tail is appended, so crossing the end is no failure. On 100 sectors, 20
    // from sector 90 reads 90 to 99, lists 100 to 109 as unreadable and still returns true.
    const bool whole = unreadable.empty();
    AppendSectorRun(unreadable, firstSector + n, sectorCount - n);
    return whole;
}

std::optional<uint64_t> CDynamicVolumeDevice::GoneAtSector() {
    const uint64_t at = m_goneAt.load(std::memory_order_acquire);
    if (at == kNotGone) return std::nullopt;
    return at;
}

void CDynamicVolumeDevice::MarkGone(uint64_t volumeSector) {
    uint64_t expected = kNotGone;
    // The exchange succeeds only while nothing is stored, so the first sector found gone stays,
    // even when several threads report one.
    m_goneAt.compare_exchange_strong(expected, volumeSector, std::memory_order_acq_rel);
}

CDynamicVolumeDevice::MemberRead CDynamicVolumeDevice::ReadMember(const DynamicMember& m, uint64_t memberSector,
                                                                  uint64_t count, uint8_t* buffer, uint64_t volumeSector,
                                                                  std::vector<SectorRun>& unreadable) {
    if (count == 0) return MemberRead::kWhole;
    // A member without a disk gives nothing; past its own sectors lies whatever follows it on the disk.
    const uint64_t inside =
        m.disk == nullptr || memberSector >= m.sectorCount ? 0 : std::min(count, m.sectorCount - memberSector);
    // Only the part beyond the member is cleared here; the disk read fills the rest.
    std::memset(buffer + inside * kSectorSize, 0, static_cast<size_t>(count - inside) * kSectorSize);
    bool whole = inside == count;
    bool gone = false;
    if (inside != 0) {
        const uint64_t diskSector = m.startSector + memberSector;
        std::vector<SectorRun> lost;
        // The returned bool is not needed, since the list of lost runs tells both whether and
        // where the read failed.
        m.disk->ReadSectorsNotingUnreadable(buffer, diskSector, inside, lost);
        for (const SectorRun& run : lost) {
            // Runs arrive in disk numbering. For a member starting at 1000, member sector 50 is
            // disk sector 1050; if that is volume sector 300, a loss at 1053 is reported as 303.
            AppendSectorRun(unreadable, volumeSector + (run.firstSector - diskSector), run.sectorCount);
        }
        whole = whole && lost.empty();
        // Asked only after a loss, so a read that was served in full never counts as gone.
        gone = !lost.empty() && IsMemberGone(m);
    }
    // Appended after the disk's losses to keep the runs in ascending order.
    AppendSectorRun(unreadable, volumeSector + inside, count - inside);
    if (gone) return MemberRead::kGone;
    return whole ? MemberRead::kWhole : MemberRead::kPart;
}

bool CDynamicVolumeDevice::IsMemberGone(const DynamicMember& m) {
    return m.disk != nullptr && m.disk->GoneAtSector().has_value();
}

bool CDynamicVolumeDevice::IsSameVolume(IDynamicDevice* other) {
    if (other == nullptr || other->GetVolumeType() != GetVolumeType()) return false;
    std::vector<const DynamicMember*> mine, theirs;
    GetMembers(mine);
    other->GetMembers(theirs);
    // Members are equal when their count, start, volume offset, disk and disk id agree; looked up through an
    // ordered set so that volumes of many members compare in n log n.
    auto key = [](const DynamicMember* m) {
        // Disks are compared by pointer, so members match only when both volumes use the same
        // device objects. The length limit keeps an id without a terminator from being read past
        // its field.
        return std::make_tuple(m->sectorCount, m->startSector, m->volumeOffset, m->disk, std::string(m->diskId, strnlen(m->diskId, kDiskIdTextSize)));
    };
    // The call inside decltype is never evaluated, so the null pointer is not dereferenced.
    std::set<decltype(key(nullptr))> others;
    for (const DynamicMember* t : theirs) others.insert(key(t));
    for (const DynamicMember* m : mine) {
        if (others.count(key(m)) == 0) return false;
    }
    return true;
}

void CDynamicVolumeDevice::GetMembers(std::vector<const DynamicMember*>& members) {
    // Adds to the list without clearing it. The pointers lead into this device's own vector and
    // are valid only as long as that is.
    for (const DynamicMember& m : m_members) members.push_back(&m);
}

char CDynamicVolumeDevice::GetDriveLetter() {
    // A letter found by volume and group name wins; 0 means none was found and leads to the lookup
    // by position.
    if (const char letter = FindDynamicVolumeDriveLetter(m_info.volumeName, m_info.diskGroupName)) return letter;
    // No DOS device names here: the letter is the platform's, by the volume's first member on a disk.
    std::vector<const DynamicMember*> members;
    GetMembers(members);
    for (const DynamicMember* m : members) {
        // The first member with a disk settles the answer, even if it is 0; later members are not
        // tried.
        if (m->disk != nullptr) return velta::DriveLetterOfVolume(m->disk->GetDiskNumber(), m->startSector);
    }
    return 0;
}

size_t CountMembersWithDisk(const std::vector<DynamicMember>& members) {
    size_t n = 0;
    // Members without a disk stay in the list, so this count can be lower than its size.
    for (const DynamicMember& m : members) n += m.disk != nullptr ? 1 : 0;
    return n;
}
