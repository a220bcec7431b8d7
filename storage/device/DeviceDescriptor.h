// The 1816-byte identity of a physical disk kept in scan states: its disk-info record and its first sector with the
// partition table left out, so that a disk whose table was rewritten is still the same disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "DiskInfo.h"
#include "IStorageDevice.h"

constexpr size_t kDeviceDescriptorSize = 1816;
constexpr size_t kDescriptorSectorOffset = kDiskInfoSize;
// The MBR's four partition entries, within the first sector.
constexpr size_t kMbrPartitionTableOffset = 446;
constexpr size_t kMbrPartitionTableSize = 64;

struct DeviceDescriptor {
    DiskInfo info;
    uint8_t firstSector[kSectorSize] = {};

    bool operator==(const DeviceDescriptor&) const = default;
};

using DeviceDescriptorBytes = std::array<uint8_t, kDeviceDescriptorSize>;

// The partition table bytes of the sector are written as zeros.
DeviceDescriptorBytes EncodeDeviceDescriptor(const DeviceDescriptor& descriptor);

// Texts come back terminated; the sector as stored. A record shorter than 1816 bytes gives an empty descriptor.
DeviceDescriptor DecodeDeviceDescriptor(const uint8_t* bytes, size_t size);
