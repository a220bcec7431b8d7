// Image files: the size in whole sectors, the tail of a partial sector left out.
#include "CImageFileDevice.h"

#include "FileSectorRead.h"

CImageFileDevice::CImageFileDevice(const char* path) {
    if (path == nullptr) return;
    m_path = path;
    Open();
}

bool CImageFileDevice::Open() {
    if (m_path.empty()) return false;
    const bool opened = OpenForSectorReads(m_file, m_unreadable, m_path);
    m_plainFile = opened && !m_file.IsBlockDevice();
    return opened;
}

bool CImageFileDevice::Close() {
    m_file.Close();
    m_plainFile = false;
    return true;
}

uint64_t CImageFileDevice::GetTotalSectors() {
    uint64_t bytes = 0;
    if (!m_file.SizeBytes(bytes)) return 0;
    return bytes / kSectorSize;
}

int CImageFileDevice::PlainFileDescriptor() {
    // A block device's size and errors are its own: only an image file is handed out, and only while none of its
    // sectors failed, since the kernel's copy would ask for those again.
    return m_plainFile && m_file.IsOpen() && m_unreadable.RunsIn(0, UINT64_MAX).empty() ? m_file.Descriptor() : -1;
}

bool CImageFileDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    std::vector<SectorRun> unreadable;
    return ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
}

bool CImageFileDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                   std::vector<SectorRun>& unreadable) {
    return ReadRecordedFileSectors(m_file, m_unreadable, GetTotalSectors(), buffer, firstSector, sectorCount, unreadable);
}
