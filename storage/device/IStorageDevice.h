// A row of 512-byte sectors numbered from 0: everything the program reads from storage goes through it.
#pragma once

#include <cstdint>

constexpr uint32_t kSectorSize = 512;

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
    // True when a failed read inside the device has already been read again sector by sector: the buffer then holds
    // every sector that can be read and zeros for the others, so a caller need not read them one by one itself.
    virtual bool SalvagesFailedReads() { return false; }
};
