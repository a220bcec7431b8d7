// The plain salvage for devices that keep no record: each sector of a failed read alone, once.
#include "IStorageDevice.h"

#include <cstring>

void AppendSectorRun(std::vector<SectorRun>& runs, uint64_t first, uint64_t count) {
    if (count == 0) return;
    if (!runs.empty() && runs.back().firstSector + runs.back().sectorCount == first) {
        runs.back().sectorCount += count;
        return;
    }
    runs.push_back({first, count});
}

bool IStorageDevice::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                                 std::vector<SectorRun>& unreadable) {
    unreadable.clear();
    if (sectorCount == 0) return true;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (ReadSectors(bytes, firstSector, sectorCount)) return true;
    for (uint64_t s = 0; s < sectorCount; ++s) {
        uint8_t* sector = bytes + s * kSectorSize;
        const uint64_t at = firstSector + s;
        // Once gone, or when the failed read was this one sector, there is nothing more to ask.
        if (sectorCount > 1 && !GoneAtSector() && ReadSectors(sector, at, 1)) continue;
        std::memset(sector, 0, kSectorSize);
        AppendSectorRun(unreadable, at, 1);
    }
    return unreadable.empty();
}
