// Drive geometry as a disk driver reports it, and the rule that picks a disk's sector count from its sources.
#pragma once

#include <cstdint>
#include <string>

struct DISK_GEOMETRY {
    int64_t Cylinders = 0;
    uint32_t MediaType = 0;
    uint32_t TracksPerCylinder = 0;
    uint32_t SectorsPerTrack = 0;
    uint32_t BytesPerSector = 0;         // the unit of the counts above: always the 512 bytes every read uses
    uint32_t LogicalBytesPerSector = 0;  // what the drive itself reports (BLKSSZGET)
};

constexpr uint32_t kSynthesisedHeads = 255;
constexpr uint32_t kSynthesisedSectorsPerTrack = 63;

// Geometry of a disk of lengthBytes as Windows reports it for large disks: 255 heads of 63 sectors of 512 bytes,
// whatever the drive's logical sector size, which is kept beside them.
DISK_GEOMETRY SynthesiseGeometry(uint64_t lengthBytes, uint32_t logicalBytesPerSector, uint32_t mediaType);

// Partition tables and file systems are read in 512-byte sectors, so only on a drive of that logical size do their
// offsets and sizes mean what they say.
bool ReadsPartitionsOfSectorSize(uint32_t logicalBytesPerSector);

// What the device list says of a drive whose logical sectors are another size; empty for 512-byte sectors.
std::string SectorSizeNote(uint32_t logicalBytesPerSector);

// The disk-size rule: the length when it covers C × H × S; else the first READ CAPACITY answer that lies within one
// further cylinder (capacity 0 means the drive did not answer); else C × H × S.
uint64_t ChooseDiskTotal(uint64_t chs, bool lengthKnown, uint64_t lengthSectors, uint64_t capacityTarget0,
                         uint64_t capacityTarget1, uint64_t sectorsPerCylinder);
