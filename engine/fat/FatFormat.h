// Offsets, sizes and signatures of the FAT12, FAT16, FAT32 and exFAT boot sectors and directory entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fatfmt {

constexpr size_t kSectorBytes = 512;
constexpr size_t kEntryBytes = 32;
constexpr size_t kEntriesPerSector = kSectorBytes / kEntryBytes;

// Boot sector (BPB) fields.
constexpr size_t kBootExFatName = 3;  // "EXFAT", 5 bytes
constexpr size_t kBootSectorsPerCluster = 13;
constexpr size_t kBootReservedSectors = 14;
constexpr size_t kBootFatCount = 16;
constexpr size_t kBootRootEntryCount = 17;
constexpr size_t kBootTotalSectors16 = 19;
constexpr size_t kBootSectorsPerFat16 = 22;
constexpr size_t kBootHiddenSectors = 28;
constexpr size_t kBootTotalSectors32 = 32;
constexpr size_t kBootSectorsPerFat32 = 36;
constexpr size_t kBootRootCluster32 = 44;
constexpr size_t kBootFat1216TypeText = 54;  // "FAT12   " / "FAT16   "
constexpr size_t kBootFat32TypeText = 82;    // "FAT32   "
constexpr size_t kBootTypeTextBytes = 8;
constexpr size_t kBootSignature = 510;       // 0x55 0xAA

// Where the backup boot sector lies, in sectors after the main one.
constexpr uint32_t kFAT32BackupOffset = 6;
constexpr uint32_t kExFATBackupOffset = 12;

// Cluster sizes, in sectors: a power of two up to these.
constexpr uint32_t kMaxFatClusterSectors = 128;
constexpr uint32_t kMaxExFatClusterShift = 16;
constexpr uint32_t kMaxExFatClusterSectors = 1u << kMaxExFatClusterShift;

// Sectors of the fixed root directory (FAT12 and FAT16) that holds entries root entries.
constexpr uint32_t RootDirectorySectors(uint32_t entries) {
    return static_cast<uint32_t>(entries * kEntryBytes / kSectorBytes);
}
// The boot sector counts root entries in 16 bits.
constexpr uint32_t kMaxRootDirectorySectors = RootDirectorySectors(0xFFFF);

// exFAT boot sector fields.
constexpr size_t kExPartitionOffset = 64;
constexpr size_t kExVolumeLength = 72;
constexpr size_t kExFatOffset = 80;
constexpr size_t kExFatLength = 84;
constexpr size_t kExClusterHeapOffset = 88;
constexpr size_t kExClusterCount = 92;
constexpr size_t kExRootCluster = 96;
constexpr size_t kExBytesPerSectorShift = 108;
constexpr size_t kExSectorsPerClusterShift = 109;
constexpr size_t kExFatCount = 110;

// Short directory entry fields.
constexpr size_t kDirName = 0;
constexpr size_t kDirExt = 8;
constexpr size_t kDirAttributes = 11;
constexpr size_t kDirCreationTime = 14;
constexpr size_t kDirCreationDate = 16;
constexpr size_t kDirAccessDate = 18;
constexpr size_t kDirClusterHigh = 20;
constexpr size_t kDirModificationTime = 22;
constexpr size_t kDirModificationDate = 24;
constexpr size_t kDirClusterLow = 26;
constexpr size_t kDirFileSize = 28;

constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;

// Long-name entry: 13 UTF-16 units in three pieces.
constexpr size_t kLfnPart1 = 1;   // 5 units
constexpr size_t kLfnPart2 = 14;  // 6 units
constexpr size_t kLfnPart3 = 28;  // 2 units
constexpr size_t kLfnUnits = 13;
constexpr size_t kLfnOrdinal = 0;     // sequence number, 1 for the piece that starts the name
constexpr uint8_t kLfnLastPiece = 0x40;  // flag on the ordinal of the piece stored first (the name's end)
constexpr uint8_t kLfnMaxOrdinal = 20;
constexpr size_t kLfnChecksum = 13;   // checksum of the short entry's 11 name bytes

// exFAT entry types; a deleted entry has bit 7 clear.
constexpr uint8_t kExTypeFile = 0x85;
constexpr uint8_t kExTypeDeletedFile = 0x05;
constexpr uint8_t kExTypeStream = 0xC0;
constexpr uint8_t kExTypeDeletedStream = 0x40;
constexpr uint8_t kExTypeName = 0xC1;
constexpr uint8_t kExTypeDeletedName = 0x41;
constexpr uint8_t kExTypeLabel = 0x83;
constexpr uint8_t kExTypeBitmap = 0x81;
constexpr uint8_t kExTypeUpcase = 0x82;
constexpr uint8_t kExInUseBit = 0x80;

// exFAT File entry.
constexpr size_t kExFileSecondaryCount = 1;
constexpr size_t kExFileSetChecksum = 2;
constexpr size_t kExFileAttributes = 4;
constexpr size_t kExFileCreationTime = 8;
constexpr size_t kExFileCreationDate = 10;
constexpr size_t kExFileModificationTime = 12;
constexpr size_t kExFileModificationDate = 14;
constexpr size_t kExFileAccessTime = 16;
constexpr size_t kExFileAccessDate = 18;
// exFAT Stream Extension entry.
constexpr size_t kExStreamFlags = 1;
constexpr size_t kExStreamNameLength = 3;
constexpr size_t kExStreamNameHash = 4;
constexpr size_t kExStreamValidDataLength = 8;
constexpr size_t kExStreamFirstCluster = 20;
constexpr size_t kExStreamDataLength = 24;
// exFAT File Name and Volume Label entries.
constexpr size_t kExNameUnits = 2;  // 15 UTF-16 units from here
constexpr size_t kExNameUnitsPerEntry = 15;
constexpr size_t kExLabelCount = 1;
constexpr size_t kExLabelMaxUnits = 11;

constexpr uint32_t kExFlagsFatChain = 1;
constexpr uint32_t kExFlagsNoFatChain = 3;

}  // namespace fatfmt
