// File-system type codes shared by the whole system, and their names.
#pragma once

#include <cstdint>

enum FileSystemType : uint32_t {
    kFsFat12 = 0,
    kFsFat16 = 1,
    kFsFat32 = 2,
    kFsNtfs = 3,
    kFsExt2 = 4,
    kFsExt3 = 5,
    kFsRaw = 6,
    kFsUnknown = 7,
    kFsExFat = 8,
};

constexpr int kFileSystemTypeNameSize = 8;

// Writes the NUL-terminated name into buffer (at least 8 characters); "UNKNOWN" for any code outside 0..8.
void FileSystemTypeName(char* buffer, int code);
const char* FileSystemTypeName(uint32_t code);
