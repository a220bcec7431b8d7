// A short read (past the end of the file) fails the whole request.
#include "FileSectorRead.h"

#include <limits>

#include "IStorageDevice.h"

// Reads 512-byte sectors from an open file and sorts the outcome into read, past the end, gone or
// failed. ReadRecordedFileSectors hands this read to the record of unreadable sectors as a
// callback and adds the device's bound, and OpenForSectorReads has to prepare file and record
// first.
RawSectorRead ReadFileSectors(const velta::ReadOnlyFile& file, void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (!file.IsOpen()) return RawSectorRead::kPastEnd;
    // Without this and the next test the products could wrap, and a huge request would become a
    // small read at the wrong place that reports success.
    if (sectorCount > std::numeric_limits<size_t>::max() / kSectorSize) return RawSectorRead::kPastEnd;
    if (firstSector > std::numeric_limits<uint64_t>::max() / kSectorSize) return RawSectorRead::kPastEnd;
    const size_t bytes = static_cast<size_t>(sectorCount) * kSectorSize;
    switch (file.ReadExact(buffer, bytes, firstSector * kSectorSize)) {
        case velta::ReadOnlyFile::ReadOutcome::kComplete: return RawSectorRead::kRead;
        case velta::ReadOnlyFile::ReadOutcome::kShort: return RawSectorRead::kPastEnd;
        case velta::ReadOnlyFile::ReadOutcome::kGone: return RawSectorRead::kGone;
        case velta::ReadOnlyFile::ReadOutcome::kFailed: break;
    }
    return RawSectorRead::kFailed;
}

bool ReadRecordedFileSectors(const velta::ReadOnlyFile& file, CUnreadableSectors& record, uint64_t totalSectors,
                             void* buffer, uint64_t firstSector, uint64_t sectorCount,
                             std::vector<SectorRun>& unreadable) {
    // Subtracting after the first test cannot wrap, where a sum could. Of 100 sectors, 10 from
    // sector 90 are inside and 11 are not.
    const bool inside = firstSector < totalSectors && sectorCount <= totalSectors - firstSector;
    // This runs even when the request is not inside, so that buffer and unreadable are still
    // filled in; the bound only decides the result.
    const bool read = record.ReadInside(
        totalSectors, buffer, firstSector, sectorCount,
        [&file](void* to, uint64_t first, uint64_t count) { return ReadFileSectors(file, to, first, count); },
        &unreadable);
    return read && inside;
}

bool OpenForSectorReads(velta::ReadOnlyFile& file, CUnreadableSectors& record, const std::string& path) {
    // Cleared before the open, so a failed open leaves no old findings either.
    record.Clear();
    if (!file.Open(path)) return false;
    const uint32_t block = file.LogicalSectorSize();
    // A block of 4096 bytes gives a granule of 8 sectors; 512, 0 or a size that is no multiple of
    // 512 gives 1.
    record.SetReadGranule(block > kSectorSize && block % kSectorSize == 0 ? block / kSectorSize : 1);
    return true;
}
