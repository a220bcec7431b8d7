// A row of 512-byte sectors numbered from 0: everything the program reads from storage goes through it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

constexpr uint32_t kSectorSize = 512;

struct SectorRun {
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;
    bool operator==(const SectorRun&) const = default;
};

class IStorageDevice {
public:
    virtual ~IStorageDevice() = default;
    // Fills buffer with sectorCount × 512 bytes; false when firstSector lies beyond the end or the read fails.
    virtual bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) = 0;
    virtual uint64_t GetTotalSectors() = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    // A read-only descriptor of a regular file whose sector n starts at byte n × 512, so the kernel can copy
    // sectors straight out of it; -1 for every other device.
    virtual int PlainFileDescriptor() { return -1; }

    // Reads as ReadSectors does and says which sectors of the request the buffer holds as zeros because they could
    // not be read or lie past the end: runs in this device's numbering, in order, none when every sector was read. A
    // device that keeps a record of its unreadable sectors answers from it; any other reads a failed request again
    // one sector at a time, once, so no caller has to read again to find out.
    virtual bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                             std::vector<SectorRun>& unreadable);

    // Set once a read found the device or its medium gone (pulled out, ENXIO, ENODEV, ENOMEDIUM, a size of 0): the
    // sector that read asked for. Every later read fails at once without asking the device.
    virtual std::optional<uint64_t> GoneAtSector() { return std::nullopt; }
};

// Appends [first, first + count) to runs, merged into the last run when it follows it.
void AppendSectorRun(std::vector<SectorRun>& runs, uint64_t first, uint64_t count);
