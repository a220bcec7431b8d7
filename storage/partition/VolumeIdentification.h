// What a volume's first sectors say: FAT, exFAT or NTFS boot-sector type, size and label.
//
// The partition tables and the dynamic-disk reader name volumes only through these calls, so that the boot-sector
// views and label readers of the file-system engine can take their place one for one.
#pragma once

#include <cstdint>

#include "FileSystemType.h"
#include "storage/device/IStorageDevice.h"

constexpr uint32_t kVolumeLabelSize = 100;

// FAT boot-sector view: FAT12, FAT16, FAT32 or EXFAT, or kFsUnknown when the sector passes none of the four tests.
FileSystemType FatBootSectorType(const uint8_t* sector);
// Total sectors the FAT or exFAT boot sector reports (0 for an unrecognised sector).
uint64_t FatBootSectorTotalSectors(const uint8_t* sector);

// NTFS boot-sector view: the OEM name alone, and every field test of the boot sector.
bool HasNtfsSignature(const uint8_t* sector);
bool IsValidNtfsBootSector(const uint8_t* sector);
uint64_t NtfsBootSectorTotalSectors(const uint8_t* sector);

// Label readers; out holds kVolumeLabelSize bytes and is left NUL-terminated. bootSector is the volume's sector 0.
bool FindFatVolumeLabel(IStorageDevice& device, uint64_t partitionStart, const uint8_t* bootSector, char* out);
bool ReadNtfsVolumeLabel(IStorageDevice& device, uint64_t partitionStart, const uint8_t* bootSector, char* out);

// The type a FAT view gives the sector, else NTFS when the NTFS tests pass, else kFsUnknown.
FileSystemType FsTypeOfBootSector(const uint8_t* sector);

// The label of a volume already typed: FAT codes and EXFAT through the FAT reader, NTFS through the NTFS reader.
bool ReadVolumeLabelByType(int fsType, char* label, IStorageDevice* volume);
