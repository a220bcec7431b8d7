// Physical-drive reads bounded by the size found by the last GetTotalSectors call.
#include "CDiskDevice.h"

#include <cstring>
#include <limits>

#include "FileSectorRead.h"
#include "platform/DiskBackend.h"

// Opens a physical drive by number and reads its sectors through a file. Open looks the drive up
// and keeps its path and media type; GetGeometry derives a geometry from the file's size, and
// GetTotalSectors turns that into the sector total that bounds later reads. Call GetTotalSectors
// before reading, since Open does not set the total. The constructor drops Open's result, so a
// failed open shows later as a total of 0.
CDiskDevice::CDiskDevice(int diskNumber) : m_diskNumber(diskNumber) { Open(); }

CDiskDevice::~CDiskDevice() { Close(); }

bool CDiskDevice::Open() {
    if (m_diskNumber < 0 || m_diskNumber >= kMaxDiskNumber) return false;
    Close();
    velta::DiskSource source;
    if (!velta::DescribeDisk(m_diskNumber, source)) return false;
    m_path = source.path;
    m_mediaType = source.mediaType;
    return OpenForSectorReads(m_file, m_unreadable, source.path);
}

bool CDiskDevice::Close() {
    m_file.Close();
    return true;
}

int CDiskDevice::GetDiskNumber() const { return m_diskNumber >= 0 && m_diskNumber <= kMaxDiskNumber ? m_diskNumber : -1; }

// Fails without touching *out when the file is closed or its size cannot be read; the callers
// below read their uninitialised struct only after success.
bool CDiskDevice::GetGeometry(DISK_GEOMETRY* out) {
    uint64_t length = 0;
    if (out == nullptr || !m_file.IsOpen() || !m_file.SizeBytes(length)) return false;
    *out = SynthesiseGeometry(length, m_file.LogicalSectorSize(), m_mediaType);
    return true;
}

uint32_t CDiskDevice::GetTracksPerCylinder() {
    DISK_GEOMETRY g;
    // A drive that cannot be queried gets the same head count that a synthesised geometry uses.
    return GetGeometry(&g) ? g.TracksPerCylinder : kSynthesisedHeads;
}

uint32_t CDiskDevice::GetLogicalSectorSize() {
    DISK_GEOMETRY g;
    return GetGeometry(&g) ? g.LogicalBytesPerSector : kSectorSize;
}

uint64_t CDiskDevice::GetTotalSectors() {
    DISK_GEOMETRY g;
    if (!m_file.IsOpen() || !GetGeometry(&g)) return 0;
    // Widened before multiplying: 1,000,000 cylinders of 255 tracks with 63 sectors make
    // 16,065,000,000 sectors, too many for 32 bits.
    const uint64_t sectorsPerCylinder = static_cast<uint64_t>(g.TracksPerCylinder) * g.SectorsPerTrack;
    const uint64_t chs = static_cast<uint64_t>(g.Cylinders) * sectorsPerCylinder;
    uint64_t length = 0;
    const bool lengthKnown = m_file.SizeBytes(length);
    // No SCSI pass-through here: the synthesised geometry never exceeds the length, so it is never asked for.
    m_cachedTotal = ChooseDiskTotal(chs, lengthKnown, length / kSectorSize, 0, 0, sectorsPerCylinder);
    return m_cachedTotal;
}

bool CDiskDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    // The list is needed for the call and then dropped; the caller learns only success or failure.
    std::vector<SectorRun> unreadable;
    return ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
}

bool CDiskDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                              std::vector<SectorRun>& unreadable) {
    // Bounded by the size found last; a read that runs past it succeeds with what lies inside, as it always has.
    const uint64_t total = m_file.IsOpen() ? m_cachedTotal : 0;
    // A closed file gives a total of 0, so no sector lies inside the bounds. The lambda is how
    // ReadInside reaches the file.
    return m_unreadable.ReadInside(
        total, buffer, firstSector, sectorCount,
        [this](void* to, uint64_t first, uint64_t count) { return ReadFileSectors(m_file, to, first, count); },
        &unreadable);
}

bool CDiskDevice::GetDiskInfo(DiskInfo* out) {
    if (out == nullptr) return false;
    *out = DiskInfo{};
    // The drive is described afresh, so this works without an open file. If that fails, *out has
    // already been cleared.
    velta::DiskSource source;
    if (!velta::DescribeDisk(m_diskNumber, source)) return false;
    auto copy = [](char* field, const std::string& text) {
        const std::string trimmed = TrimDeviceText(text);
        // strncpy adds no terminator when the text fills the count; the last byte stays 0 because
        // the struct was cleared above.
        std::strncpy(field, trimmed.c_str(), kDiskInfoTextSize - 1);
    };
    out->busType = source.busType;
    copy(out->vendor, source.vendor);
    copy(out->product, source.product);
    copy(out->revision, source.revision);
    copy(out->serialNumber, source.serial);
    std::strncpy(out->busName, BusTypeName(source.busType), kDiskInfoTextSize - 1);
    return true;
}
