// One physical drive (disk number N of the disk backend), read-only.
#pragma once

#include <string>

#include "DiskGeometry.h"
#include "CUnreadableSectors.h"
#include "DiskInfo.h"
#include "IStorageDevice.h"
#include "platform/ReadOnlyFile.h"

constexpr int kMaxDiskNumber = 20;

class CDiskDevice : public IStorageDevice {
public:
    explicit CDiskDevice(int diskNumber);
    ~CDiskDevice() override;

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override;
    bool Open() override;
    bool Close() override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    std::optional<uint64_t> GoneAtSector() override { return m_unreadable.GoneAt(); }

    bool IsOpen() const { return m_file.IsOpen(); }
    int GetDiskNumber() const;
    bool GetGeometry(DISK_GEOMETRY* out);
    uint32_t GetTracksPerCylinder();
    // The drive's own logical sector size (512 when the geometry cannot be read).
    uint32_t GetLogicalSectorSize();
    bool GetDiskInfo(DiskInfo* out);

    // The Linux device (or image) behind the disk number, and its device number for mount-table lookups.
    const std::string& GetDevicePath() const { return m_path; }
    uint64_t GetDeviceNumber() const { return m_file.DeviceNumber(); }

private:
    int m_diskNumber;
    velta::ReadOnlyFile m_file;
    CUnreadableSectors m_unreadable;
    std::string m_path;
    uint32_t m_mediaType = 0;
    uint64_t m_cachedTotal = 0;
};
