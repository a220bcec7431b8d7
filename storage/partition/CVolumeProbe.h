// Volume probes: what file system starts at a sector of a device, with its size and label.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/FileSystemType.h"
#include "engine/volume/FileSystemProbes.h"
#include "VolumeIdentification.h"
#include "storage/device/IStorageDevice.h"

class IVolume {
public:
    virtual ~IVolume() = default;
    virtual FileSystemType GetFsType() = 0;
    virtual uint64_t GetTotalSectors() = 0;
    // Copies min(length, 100) bytes of the label.
    virtual void CopyLabel(char* buffer, uint32_t length) = 0;
};

// The body every probe shares: one row of the opener table asked at a start sector, and the volume's label.
class CVolumeProbe : public IVolume {
public:
    CVolumeProbe(const FileSystemProbe& opener, IStorageDevice* device, uint64_t startSector);

    FileSystemType GetFsType() override { return m_type; }
    uint64_t GetTotalSectors() override { return m_totalSectors; }
    void CopyLabel(char* buffer, uint32_t length) override;

protected:
    FileSystemType m_type = kFsUnknown;
    char m_label[kVolumeLabelSize] = {};
    uint64_t m_totalSectors = 0;
};

class CNtfsVolumeAnalyze : public CVolumeProbe {
public:
    CNtfsVolumeAnalyze(IStorageDevice* device, uint64_t startSector);
};

class CFatVolumeAnalyze : public CVolumeProbe {
public:
    CFatVolumeAnalyze(IStorageDevice* device, uint64_t startSector);
};

// Ext2 or Ext3: the file system opened at start + 2 (type 4 or 5, the volume name, bs × blocks / 512 sectors).
class CExt2Volume : public CVolumeProbe {
public:
    CExt2Volume(IStorageDevice* device, uint64_t startSector);
};

using VolumeProbeList = std::vector<std::unique_ptr<IVolume>>;

// One probe a row of the opener table, in its order (FAT, NTFS, Ext2), at startSector.
VolumeProbeList ProbeVolumes(IStorageDevice* device, uint64_t startSector);

// The first probe that recognises a file system, else the last probe (unrecognised), null only for an empty list.
IVolume* FirstRecognizedVolume(const VolumeProbeList& probes);
