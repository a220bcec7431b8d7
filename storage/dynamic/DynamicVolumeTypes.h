// Dynamic volume type codes and names, the member records and volume facts every dynamic device carries.
#pragma once

#include <cstddef>
#include <cstdint>

class CDiskDevice;

enum DynamicVolumeType : uint32_t {
    kDynamicSimple = 2,
    kDynamicMirror = 3,
    kDynamicSpanned = 4,
    kDynamicStriped = 5,
    kDynamicRaid5 = 6,
};

constexpr uint64_t kDynamicStripeSectors = 128;
constexpr uint64_t kMirrorChunkSectors = 63;
constexpr size_t kDiskIdTextSize = 65;
constexpr size_t kDiskGroupNameSize = 32;
constexpr size_t kDynamicVolumeNameSize = 128;

// The name of a type code 2..6, null for any other (callers write "UNKNOWN").
const char* VolumeTypeName(uint32_t typeCode);

struct DynamicMember {
    int32_t partIndex = 0;
    char diskId[kDiskIdTextSize] = {};
    uint64_t startSector = 0;   // on the physical disk
    uint64_t volumeOffset = 0;  // where the member's sectors sit in the volume
    uint64_t sectorCount = 0;
    CDiskDevice* disk = nullptr;  // not owned; null when the member's disk was not found
};

struct DynamicVolumeInfo {
    char diskGroupName[kDiskGroupNameSize] = {};
    char volumeName[kDynamicVolumeNameSize] = {};
    uint32_t fileSystemCode = 0;  // first the partition-type byte, then a FileSystemType
    uint64_t sizeSectors = 0;
};
