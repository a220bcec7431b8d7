// A volume opened by its drive letter (floppy drives in practice), read-only.
#pragma once

#include <string>

#include "DiskGeometry.h"
#include "CUnreadableSectors.h"
#include "IStorageDevice.h"
#include "platform/ReadOnlyFile.h"

class CVolumeDevice : public IStorageDevice {
public:
    explicit CVolumeDevice(char driveLetter);

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override;
    bool Open() override;
    bool Close() override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    std::optional<uint64_t> GoneAtSector() override { return m_unreadable.GoneAt(); }

    bool IsOpen() const { return m_file.IsOpen(); }
    char GetDriveLetter() const { return m_letter; }
    uint32_t GetMediaType();
    bool IsMounted();

private:
    bool GetGeometry(DISK_GEOMETRY& out);

    char m_letter;
    std::string m_path;
    velta::ReadOnlyFile m_file;
    CUnreadableSectors m_unreadable;
};
