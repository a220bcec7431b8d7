// Names of the file-system codes.
#include "FileSystemType.h"

#include <cstring>

namespace {

// Turns a file-system code into its name by using the code as the index, so the entries must keep
// the enum's order.
const char* const kNames[] = {"FAT12", "FAT16", "FAT32", "NTFS", "EXT2", "EXT3", "RAW", "UNKNOWN", "EXFAT"};

}  // namespace

const char* FileSystemTypeName(uint32_t code) { return code <= kFsExFat ? kNames[code] : "UNKNOWN"; }

void FileSystemTypeName(char* buffer, int code) {
    if (buffer == nullptr) return;
    // "UNKNOWN" with its terminator already fills 8 characters, so a longer name would need larger
    // buffers.
    std::strcpy(buffer, code < 0 ? "UNKNOWN" : FileSystemTypeName(static_cast<uint32_t>(code)));
}
