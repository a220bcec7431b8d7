// Synthesised geometry and the disk-size rule.
#include "DiskGeometry.h"

#include <initializer_list>

#include "IStorageDevice.h"

DISK_GEOMETRY SynthesiseGeometry(uint64_t lengthBytes, uint32_t bytesPerSector, uint32_t mediaType) {
    DISK_GEOMETRY g;
    g.TracksPerCylinder = kSynthesisedHeads;
    g.SectorsPerTrack = kSynthesisedSectorsPerTrack;
    g.BytesPerSector = bytesPerSector;
    g.MediaType = mediaType;
    g.Cylinders = static_cast<int64_t>(lengthBytes / kSectorSize / (kSynthesisedHeads * kSynthesisedSectorsPerTrack));
    return g;
}

uint64_t ChooseDiskTotal(uint64_t chs, bool lengthKnown, uint64_t lengthSectors, uint64_t capacityTarget0,
                         uint64_t capacityTarget1, uint64_t sectorsPerCylinder) {
    if (lengthKnown && lengthSectors >= chs) return lengthSectors;
    for (uint64_t capacity : {capacityTarget0, capacityTarget1}) {
        if (chs < capacity && capacity < chs + sectorsPerCylinder) return capacity;
    }
    return chs;
}
