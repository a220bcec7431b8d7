// An Ext2/Ext3 file system found by a deep scan: the superblock copy it was seen by and its descriptor table.
#pragma once

#include <cstdint>
#include <vector>

#include "CExt2SuperBlock.h"
#include "Ext2GroupDesc.h"
#include "engine/search/CSearchedPartitionInfo.h"

class IStorageDevice;

class CExt2SearchedPartitionInfo : public CSearchedPartitionInfo, public CExt2SuperBlock {
public:
    int GetKind() const override { return kSearchedPartitionExt2; }
    // The base fields, then u64 descriptor-table sector and u32 stored-copy-valid. The superblock, the table and
    // the sightings are read again from the device (ReadDescriptors).
    void Save(IRSData* stream) const override;
    void Load(IRSData* stream) override;

    const CExt2SuperBlock& Stored() const { return *this; }
    // Reads the superblock at cluster0Sector and the table at the descriptor-table sector again; false when either
    // cannot be read or is not accepted, or the file system does not lie on the device.
    bool ReadDescriptors(IStorageDevice* device);
    // The type, sectors per block and total sectors the stored superblock gives.
    void TakeGeometry();
    bool HasTable() const { return !table.empty(); }

    uint32_t sightings = 0;
    uint32_t descriptorsGathered = 0;
    uint64_t descriptorTableSector = 0;
    uint64_t earliestSector = 0;
    uint32_t storedCopyValid = 0;
    Ext2GroupTable table;  // G × 32 bytes once the first descriptors arrive
};
