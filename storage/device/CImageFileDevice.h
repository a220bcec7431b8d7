// An uncompressed image file (or a block device named by its path), read-only.
#pragma once

#include <string>

#include "CUnreadableSectors.h"
#include "IStorageDevice.h"
#include "platform/ReadOnlyFile.h"

class CImageFileDevice : public IStorageDevice {
public:
    explicit CImageFileDevice(const char* path);

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    uint64_t GetTotalSectors() override;
    bool Open() override;
    bool Close() override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    std::optional<uint64_t> GoneAtSector() override { return m_unreadable.GoneAt(); }
    int PlainFileDescriptor() override;

    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    velta::ReadOnlyFile m_file;
    CUnreadableSectors m_unreadable;
    bool m_plainFile = false;  // a regular file, not a block device
};
