// Names of the file-system codes and the map from MBR partition-type bytes.
#include "FileSystemType.h"

#include <cstring>

namespace {

// Looks names up by direct index, so the table must follow the order of the codes up to kFsExFat,
// and sorts partition-type bytes into the same codes.
const char* const kNames[] = {"FAT12", "FAT16", "FAT32", "NTFS", "EXT2", "EXT3", "RAW", "UNKNOWN", "EXFAT"};

}  // namespace

const char* FileSystemTypeName(uint32_t code) { return code <= kFsExFat ? kNames[code] : "UNKNOWN"; }

void FileSystemTypeName(char* buffer, int code) {
    if (buffer == nullptr) return;
    // The buffer needs at least 8 bytes: UNKNOWN has 7 letters and a terminator.
    std::strcpy(buffer, code < 0 ? "UNKNOWN" : FileSystemTypeName(static_cast<uint32_t>(code)));
}

FileSystemType FsTypeFromPartitionType(uint8_t partitionType) {
    switch (partitionType) {
    case 0x01: case 0x11:
        return kFsFat12;
    case 0x04: case 0x06: case 0x0E: case 0x14: case 0x16: case 0x1E:
        return kFsFat16;
    case 0x0B: case 0x0C: case 0x1B:
        return kFsFat32;
    // NTFS and exFAT share type 0x07, so this is a first answer that a boot sector may correct.
    case 0x07: case 0x17:
        return kFsNtfs;
    case 0x82: case 0x83: case 0x85: case 0x8E: case 0x92: case 0x93:
        return kFsExt2;
    default:
        return kFsUnknown;
    }
}
