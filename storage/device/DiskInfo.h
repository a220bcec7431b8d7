// The identity of a physical drive (1304 bytes, stored whole in scan states), device-text trim and bus names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kDiskInfoTextSize = 260;
constexpr size_t kDiskInfoSize = 1304;

struct DiskInfo {
    uint32_t busType = 0;
    char vendor[kDiskInfoTextSize] = {};
    char product[kDiskInfoTextSize] = {};
    char revision[kDiskInfoTextSize] = {};
    char serialNumber[kDiskInfoTextSize] = {};
    char busName[kDiskInfoTextSize] = {};

    bool operator==(const DiskInfo&) const = default;
};

using DiskInfoBytes = std::array<uint8_t, kDiskInfoSize>;
DiskInfoBytes EncodeDiskInfo(const DiskInfo& info);
DiskInfo DecodeDiskInfo(const uint8_t* bytes, size_t size);

// Trims in place: the text ends after the first space of its first run of two or more spaces, and the result
// starts at its first non-space character (a text that is all spaces, and has no such run, yields itself).
char* TrimDeviceText(char* text);
std::string TrimDeviceText(const std::string& text);

// The name of a storage bus number (Windows' 1 to 8, and the SAS, SATA and NVMe buses Linux reports), empty for
// any other.
const char* BusTypeName(uint32_t busType);
