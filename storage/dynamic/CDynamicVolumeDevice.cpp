// Shared parts of the dynamic volume devices.
#include "CDynamicVolumeDevice.h"

#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "platform/DriveLetters.h"
#include "storage/device/CDiskDevice.h"
#include "storage/partition/PartitionTable.h"

CDynamicVolumeDevice::CDynamicVolumeDevice(const DynamicVolumeInfo& info, std::vector<DynamicMember> members,
                                           uint32_t typeCode)
    : m_info(info), m_members(std::move(members)), m_typeCode(typeCode) {}

bool CDynamicVolumeDevice::StartRead(void* buffer, uint64_t first, uint64_t count, uint64_t& n) {
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
    const uint64_t size = m_info.sizeSectors;
    if (first > size || count > size) return false;
    n = count > size - first ? size - first : count;
    return true;
}

bool CDynamicVolumeDevice::ReadMemberSectors(const DynamicMember& m, uint64_t memberSector, uint64_t count, void* buffer) {
    if (m.disk == nullptr || memberSector > m.sectorCount || count > m.sectorCount - memberSector) return false;
    return m.disk->ReadSectors(buffer, m.startSector + memberSector, count);
}

bool CDynamicVolumeDevice::IsSameVolume(IDynamicDevice* other) {
    if (other == nullptr || other->GetVolumeType() != GetVolumeType()) return false;
    std::vector<const DynamicMember*> mine, theirs;
    GetMembers(mine);
    other->GetMembers(theirs);
    // Members are equal when their count, start, volume offset, disk and disk id agree; looked up through an
    // ordered set so that volumes of many members compare in n log n.
    auto key = [](const DynamicMember* m) {
        return std::make_tuple(m->sectorCount, m->startSector, m->volumeOffset, m->disk, std::string(m->diskId, strnlen(m->diskId, kDiskIdTextSize)));
    };
    std::set<decltype(key(nullptr))> others;
    for (const DynamicMember* t : theirs) others.insert(key(t));
    for (const DynamicMember* m : mine) {
        if (others.count(key(m)) == 0) return false;
    }
    return true;
}

void CDynamicVolumeDevice::GetMembers(std::vector<const DynamicMember*>& members) {
    for (const DynamicMember& m : m_members) members.push_back(&m);
}

char CDynamicVolumeDevice::GetDriveLetter() {
    if (const char letter = FindDynamicVolumeDriveLetter(m_info.volumeName, m_info.diskGroupName)) return letter;
    // No DOS device names here: the letter is the platform's, by the volume's first member on a disk.
    std::vector<const DynamicMember*> members;
    GetMembers(members);
    for (const DynamicMember* m : members) {
        if (m->disk != nullptr) return velta::DriveLetterOfVolume(m->disk->GetDiskNumber(), m->startSector);
    }
    return 0;
}

size_t CountMembersWithDisk(const std::vector<DynamicMember>& members) {
    size_t n = 0;
    for (const DynamicMember& m : members) n += m.disk != nullptr ? 1 : 0;
    return n;
}
