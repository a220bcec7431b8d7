// What a volume's first sectors say, through the engine's FAT, exFAT and NTFS boot-sector views and label readers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/FileSystemType.h"
#include "storage/device/IStorageDevice.h"

constexpr uint32_t kVolumeLabelSize = 100;

// The type the FAT boot-sector view gives the sector, else NTFS when the NTFS checks pass, else kFsUnknown.
FileSystemType FsTypeOfBootSector(const uint8_t* sector);

// The label of a volume already typed: FAT codes and EXFAT through the FAT reader, NTFS through the NTFS reader,
// EXT2 and EXT3 through the Ext2 probe.
bool ReadVolumeLabelByType(int fsType, char* label, IStorageDevice* volume);

// Copies at most kVolumeLabelSize - 1 bytes of text into out (kVolumeLabelSize bytes) and NUL-terminates it.
void CopyVolumeLabel(const std::string& text, char* out);
