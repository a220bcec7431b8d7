// Synthesised geometry and the disk-size rule.
#include "DiskGeometry.h"

#include <initializer_list>

#include "IStorageDevice.h"

// Turns a disk's byte length into a fixed 255 × 63 geometry and settles which of several reported
// sizes counts as its sector total. Cylinders and totals are in 512-byte units; the drive's own
// sector size is only carried along and compared.
DISK_GEOMETRY SynthesiseGeometry(uint64_t lengthBytes, uint32_t logicalBytesPerSector, uint32_t mediaType) {
    DISK_GEOMETRY g;
    g.TracksPerCylinder = kSynthesisedHeads;
    g.SectorsPerTrack = kSynthesisedSectorsPerTrack;
    g.BytesPerSector = kSectorSize;
    g.LogicalBytesPerSector = logicalBytesPerSector;
    g.MediaType = mediaType;
    // The division drops a partial cylinder of up to 16,064 sectors: 1,000,000 sectors give 62
    // cylinders, which cover only 996,030.
    g.Cylinders = static_cast<int64_t>(lengthBytes / kSectorSize / (kSynthesisedHeads * kSynthesisedSectorsPerTrack));
    return g;
}

bool ReadsPartitionsOfSectorSize(uint32_t logicalBytesPerSector) { return logicalBytesPerSector == kSectorSize; }

std::string SectorSizeNote(uint32_t logicalBytesPerSector) {
    if (ReadsPartitionsOfSectorSize(logicalBytesPerSector)) return {};
    return std::to_string(logicalBytesPerSector) +
           "-byte sectors: partitions and file systems are not read; RAW carving still works";
}

uint64_t ChooseDiskTotal(uint64_t chs, bool lengthKnown, uint64_t lengthSectors, uint64_t capacityTarget0,
                         uint64_t capacityTarget1, uint64_t sectorsPerCylinder) {
    if (lengthKnown && lengthSectors >= chs) return lengthSectors;
    for (uint64_t capacity : {capacityTarget0, capacityTarget1}) {
        // Both bounds are strict. With chs 996,030 and 16,065 sectors per cylinder, 1,000,000 is
        // taken but 996,030 and 1,012,095 are not; an unanswered 0 fails the first test.
        if (chs < capacity && capacity < chs + sectorsPerCylinder) return capacity;
    }
    return chs;
}
