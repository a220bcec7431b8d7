// Finds the label of a FAT, exFAT or NTFS volume from its root directory or its $Volume record.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fat/FatLayout.h"
#include "storage/device/IStorageDevice.h"

class CFATDBR;
class CNTFSDBR;

class CVolumeLabelReader {
public:
    explicit CVolumeLabelReader(IStorageDevice* device) : m_device(device) {}

    // The volume whose boot sector is dbr, at partitionStart (false for a sector of no FAT kind): FAT12/16 search
    // the fixed root directory, FAT32 and exFAT follow the root chain.
    bool FindVolumeLabel(uint64_t partitionStart, const CFATDBR& dbr, std::string& out);
    // True when $Volume could be read, whether or not it holds a label.
    bool ReadNTFSVolumeLabel(uint64_t partitionStart, const CNTFSDBR& dbr, std::string& out);

private:
    bool ScanRootRegionForLabel(const FatLayout& layout, std::string& out);
    bool ScanRootChainForLabel(const FatLayout& layout, std::string& out);
    // One cluster at sector.
    bool ScanClusterForLabel(uint64_t sector, const FatLayout& layout, std::string& out);

    IStorageDevice* m_device;
};
