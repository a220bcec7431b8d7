// Volumes by letter: the letter table names the device; its geometry covers exactly its sectors.
#include "CVolumeDevice.h"

#include <cctype>

#include "FileSectorRead.h"
#include "platform/DiskBackend.h"
#include "platform/DriveLetters.h"
#include "platform/MountTable.h"

namespace {

constexpr uint64_t kFloppy144Bytes = 1474560;

}  // namespace

CVolumeDevice::CVolumeDevice(char driveLetter) : m_letter(driveLetter) { Open(); }

bool CVolumeDevice::Open() {
    const int upper = std::toupper(static_cast<unsigned char>(m_letter));
    if (upper < 'A' || upper > 'Z') return false;
    Close();
    m_path = velta::DevicePathOfLetter(m_letter);
    return OpenForSectorReads(m_file, m_unreadable, m_path);
}

bool CVolumeDevice::Close() {
    m_file.Close();
    return true;
}

bool CVolumeDevice::GetGeometry(DISK_GEOMETRY& out) {
    out = DISK_GEOMETRY{};
    uint64_t bytes = 0;
    if (!m_file.IsOpen() || !m_file.SizeBytes(bytes) || bytes == 0) return false;
    // One sector a cylinder, so that C × H × S is exactly the volume's size.
    out.Cylinders = static_cast<int64_t>(bytes / kSectorSize);
    out.TracksPerCylinder = 1;
    out.SectorsPerTrack = 1;
    out.BytesPerSector = kSectorSize;
    out.LogicalBytesPerSector = m_file.LogicalSectorSize();
    const bool floppy = std::toupper(static_cast<unsigned char>(m_letter)) <= 'B';
    out.MediaType = floppy ? (bytes == kFloppy144Bytes ? velta::kMediaF3_1Pt44_512 : velta::kMediaRemovable)
                           : velta::kMediaFixed;
    return true;
}

uint64_t CVolumeDevice::GetTotalSectors() {
    DISK_GEOMETRY g;
    if (!GetGeometry(g)) return 0;
    return static_cast<uint64_t>(g.Cylinders) * g.TracksPerCylinder * g.SectorsPerTrack;
}

uint32_t CVolumeDevice::GetMediaType() {
    DISK_GEOMETRY g;
    GetGeometry(g);
    return g.MediaType;
}

bool CVolumeDevice::IsMounted() {
    if (!m_file.IsOpen()) return false;
    // An image standing in for a drive has no mount; a device is mounted when the mount table lists it.
    if (!m_file.IsBlockDevice()) return true;
    return !velta::MountPointOfDevice(m_file.DeviceNumber()).empty();
}

bool CVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    std::vector<SectorRun> unreadable;
    return ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
}

bool CVolumeDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                std::vector<SectorRun>& unreadable) {
    return ReadRecordedFileSectors(m_file, m_unreadable, GetTotalSectors(), buffer, firstSector, sectorCount, unreadable);
}
