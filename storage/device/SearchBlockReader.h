// The block a deep-scan searcher works on, read-only: the block cache's own bytes when it holds the block, else a
// copy, so that every searcher of a pass reads the block where it already lies.
#pragma once

#include <cstdint>
#include <vector>

class IStorageDevice;

class SearchBlockReader {
public:
    // sectorCount sectors from firstSector followed by zeros up to paddedSectors (at least sectorCount): in place
    // when device is a block cache holding them as its loaded block, else read into this reader's buffer. Null when
    // the device fails the read. Valid until the next Read, Release or load of the cache.
    const uint8_t* Read(IStorageDevice* device, uint64_t firstSector, uint64_t sectorCount, uint64_t paddedSectors);
    void Release();

private:
    std::vector<uint8_t> m_copy;
};
