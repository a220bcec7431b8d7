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
    return m_file.Open(m_path);
}

bool CImageFileDevice::Close() {
    m_file.Close();
    return true;
}

uint64_t CImageFileDevice::GetTotalSectors() {
    uint64_t bytes = 0;
    if (!m_file.SizeBytes(bytes)) return 0;
    return bytes / kSectorSize;
}

bool CImageFileDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    return ReadFileSectors(m_file, buffer, firstSector, sectorCount);
}
