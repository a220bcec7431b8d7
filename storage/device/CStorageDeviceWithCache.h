// A one-block cache over a device, so that every searcher of a deep scan reads each block from the disk once.
#pragma once

#include <memory>
#include <vector>

#include "IStorageDevice.h"
#include "ZeroedBuffer.h"

constexpr uint32_t kDefaultCacheBlockSectors = 1000;
// Zero sectors behind the block buffer, so that tests reading a fixed distance ahead of a sector stay inside it.
constexpr uint32_t kCacheSlackSectors = 16;

class CStorageDeviceWithCache : public IStorageDevice {
public:
    explicit CStorageDeviceWithCache(IStorageDevice* device);

    bool SetBlockSize(uint32_t sectors);
    bool LoadBlock(uint64_t index);
    // Gives the block that loader holds, in loader's buffer, as this cache's loaded block, so that searchers on
    // several threads read one block read once; valid until loader loads another. Reads outside it go to this
    // cache's own device.
    void ShowLoadedBlockOf(const CStorageDeviceWithCache& loader);
    bool IsValidBlock(uint64_t index);
    // False when some sector of the loaded block could not be read (it reads as zeros).
    bool IsLoadedBlockIntact() const { return m_loadedIntact; }

    // The loaded block's bytes in place, read-only, when [firstSector, firstSector + sectorCount) is the loaded
    // block's tail (the whole block, for a searcher) and zeros follow it up to paddedSectors; null otherwise. Valid
    // until the next LoadBlock or SetBlockSize.
    const uint8_t* ViewLoadedSectors(uint64_t firstSector, uint64_t sectorCount, uint64_t paddedSectors) const;

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    std::optional<uint64_t> GoneAtSector() override {
        return m_pStorageDevice != nullptr ? m_pStorageDevice->GoneAtSector() : std::nullopt;
    }
    // The loaded block's sectors that could not be read, in order.
    const std::vector<SectorRun>& LoadedUnreadable() const { return m_loadedUnreadable; }
    // The wrapped device's size as SetBlockSize found it: searchers ask for it per sector, and an image file
    // answers with a system call.
    uint64_t GetTotalSectors() override { return m_totalSectors; }
    bool Open() override { return m_pStorageDevice != nullptr; }
    bool Close() override { return m_pStorageDevice != nullptr; }

private:
    IStorageDevice* m_pStorageDevice;  // not owned
    ZeroedBuffer m_block;
    const uint8_t* m_bytes = nullptr;  // the loaded block: in m_block, or in the buffer of the cache shown
    uint32_t m_blockSize = 0;
    uint64_t m_totalSectors = 0;
    int64_t m_loadedBlock = -1;
    uint64_t m_loadedSectors = 0;  // of the loaded block: fewer than the block size at the device's end
    bool m_loadedIntact = false;
    std::vector<SectorRun> m_loadedUnreadable;
};
