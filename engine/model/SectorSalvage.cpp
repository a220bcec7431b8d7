// Reads sectors so that one that cannot be read loses only itself: the device salvages, and says what it lost.
#include "SectorSalvage.h"

#include <cstring>

#include "storage/device/IStorageDevice.h"

uint64_t ReadSectorsKeepingReadable(IStorageDevice* device, void* buffer, uint64_t first, uint64_t count,
                                    std::vector<bool>* unreadable) {
    if (unreadable != nullptr) unreadable->assign(static_cast<size_t>(count), false);
    if (count == 0) return 0;
    if (device == nullptr) {
        std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
        if (unreadable != nullptr) unreadable->assign(static_cast<size_t>(count), true);
        return count;
    }
    // The device says which sectors it could not read; asking again would only cost a failing disk more time.
    std::vector<SectorRun> lostRuns;
    device->ReadSectorsNotingUnreadable(buffer, first, count, lostRuns);
    uint64_t lost = 0;
    for (const SectorRun& run : lostRuns) {
        lost += run.sectorCount;
        if (unreadable == nullptr) continue;
        for (uint64_t s = run.firstSector; s < run.firstSector + run.sectorCount; ++s) {
            (*unreadable)[static_cast<size_t>(s - first)] = true;
        }
    }
    return lost;
}
