// Finds the label of a FAT, exFAT or NTFS volume from its root directory or its $Volume record.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fat/CFATDBR.h"
#include "storage/device/IStorageDevice.h"

class CNTFSDBR;

class CVolumeLabelReader {
public:
    explicit CVolumeLabelReader(IStorageDevice* device) : m_device(device) {}

    // FAT12/16 search the fixed root directory, FAT32 and exFAT follow the root chain.
    bool FindVolumeLabel(uint64_t partitionStart, const CFATDBR& dbr, std::string& out);
    bool ScanRootRegionForLabel(uint64_t partitionStart, const CFATDBR& dbr, std::string& out);
    bool ScanRootChainForLabel(uint64_t partitionStart, const CFATDBR& dbr, std::string& out);
    // One cluster at sector.
    bool ScanClusterForLabel(uint64_t sector, const CFATDBR& dbr, std::string& out);
    bool ReadNTFSVolumeLabel(uint64_t partitionStart, const CNTFSDBR& dbr, std::string& out);

    // Device sector of a cluster; all bits set for a sector that is not a FAT or exFAT boot sector.
    static uint64_t ClusterToSector(uint64_t partitionStart, const CFATDBR& dbr, uint64_t cluster);

private:
    IStorageDevice* m_device;
};
