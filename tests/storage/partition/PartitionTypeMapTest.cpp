// File-system names by code, and the file system a partition-table type byte stands for.
#include <gtest/gtest.h>

#include <utility>

#include "engine/model/FileSystemType.h"
#include "storage/partition/PartitionTypeMap.h"

TEST(FileSystemTypes, NamesAndPartitionTypeMap) {
    char name[kFileSystemTypeNameSize];
    // Codes 9 and -1 lie just outside the range and must give UNKNOWN, the same text as code 7.
    const std::pair<int, const char*> names[] = {{0, "FAT12"}, {3, "NTFS"}, {6, "RAW"}, {7, "UNKNOWN"}, {8, "EXFAT"}, {9, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [code, text] : names) {
        FileSystemTypeName(name, code);
        EXPECT_STREQ(name, text) << code;
    }
    // The first five bytes are the hidden forms of ordinary types, with 0x10 added: 0x1B is 0x0B +
    // 0x10, so FAT32. 0x42 has no mapping and gives kFsUnknown.
    EXPECT_EQ(FsTypeFromPartitionType(0x11), kFsFat12);
    EXPECT_EQ(FsTypeFromPartitionType(0x1E), kFsFat16);
    EXPECT_EQ(FsTypeFromPartitionType(0x1B), kFsFat32);
    EXPECT_EQ(FsTypeFromPartitionType(0x17), kFsNtfs);
    EXPECT_EQ(FsTypeFromPartitionType(0x93), kFsExt2);
    EXPECT_EQ(FsTypeFromPartitionType(0x42), kFsUnknown);
}
