// Basic partitions of a disk: MBR with its extended chain, GPT behind a protective MBR, or a whole-disk volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/FileSystemType.h"
#include "platform/Result.h"
#include "VolumeIdentification.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/IStorageDevice.h"

class CDiskDevice;

struct PartitionRecord {
    uint64_t startSector = 0;
    uint64_t sectorCount = 0;
    char label[kVolumeLabelSize] = {};
    char driveLetter = 0;
    FileSystemType fileSystemType = kFsUnknown;
    std::unique_ptr<CBasicPartitionDevice> partition;  // handed to the device-list entry made from the record
};

using PartitionList = std::vector<PartitionRecord>;

bool HasLdmPartitionType(IStorageDevice* disk);
bool IsProtectiveMbr(IStorageDevice* disk);
bool AddWholeDiskVolume(IStorageDevice* disk, PartitionList& list);
// True when a partition entry was met in the MBR or along an extended chain. ReadFailure when sector 0 cannot be
// read; BadSignature when it holds no MBR (no 0x55 0xAA, or a boot flag that is neither 0 nor 0x80).
velta::Result<bool> ParseMbrPartitions(IStorageDevice* disk, PartitionList& list);
// Follows one extended chain; true when a logical partition entry was met.
bool ParseExtendedPartitions(IStorageDevice* disk, uint64_t extendedStart, uint64_t extendedEnd, uint64_t ebrSector,
                             PartitionList& list);
// The number of records in the list afterwards; ReadFailure when the entry array cannot be read.
velta::Result<size_t> ParseGptPartitions(IStorageDevice* disk, PartitionList& list);
bool IsKnownGptPartitionType(const uint8_t* typeGuid);

// Letters from the platform's volume layout, by disk number and start sector.
void AssignDriveLettersFromLayout(CDiskDevice* disk, PartitionList& list);

// Letters of dynamic volumes by DOS device name or volume GUID: Linux has neither, so both give 0.
char FindDynamicVolumeDriveLetter(const char* volumeName, const char* diskGroupFolder);
char GetVolumeDriveLetter(const uint8_t* guid);
