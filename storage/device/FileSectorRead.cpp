// A short read (past the end of the file) fails the whole request.
#include "FileSectorRead.h"

#include <limits>

#include "IStorageDevice.h"

bool ReadFileSectors(const velta::ReadOnlyFile& file, void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (!file.IsOpen()) return false;
    if (sectorCount > std::numeric_limits<size_t>::max() / kSectorSize) return false;
    if (firstSector > std::numeric_limits<uint64_t>::max() / kSectorSize) return false;
    const size_t bytes = static_cast<size_t>(sectorCount) * kSectorSize;
    const int64_t got = file.ReadAt(buffer, bytes, firstSector * kSectorSize);
    return got >= 0 && static_cast<uint64_t>(got) / kSectorSize == sectorCount;
}
