// Reads sectors so that one that cannot be read loses only itself: a failed read is read again one sector at a time.
#include "SectorSalvage.h"

#include <cstring>

#include "storage/device/IStorageDevice.h"

uint64_t ReadSectorsKeepingReadable(IStorageDevice* device, void* buffer, uint64_t first, uint64_t count,
                                    std::vector<bool>* unreadable) {
    if (unreadable != nullptr) unreadable->assign(static_cast<size_t>(count), false);
    if (count == 0) return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (device != nullptr && device->ReadSectors(bytes, first, count)) return 0;
    uint64_t lost = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* sector = bytes + i * kSectorSize;
        // A one-sector read that failed has said all there is to say about its sector.
        if (device != nullptr && count > 1 && device->ReadSectors(sector, first + i, 1)) continue;
        std::memset(sector, 0, kSectorSize);
        if (unreadable != nullptr) (*unreadable)[static_cast<size_t>(i)] = true;
        ++lost;
    }
    return lost;
}
