// The file system of a disk image guessed from its caption, "label (F:\ FAT32)", as the image wizard writes it.
#pragma once

#include <cstdint>
#include <string_view>

// By the two characters before the caption's last one: "16" FAT16, "12" FAT12, "32" FAT32, "FS" NTFS; a caption
// ending "EXFAT)" gives exFAT. Any other caption keeps current.
uint32_t GuessFileSystemFromCaption(std::string_view caption, uint32_t current);
