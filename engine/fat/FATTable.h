// The file allocation tables of FAT12, FAT16, FAT32 and exFAT: one copy held in memory, asked for chain links.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "FatLayout.h"
#include "platform/ByteReader.h"
#include "storage/device/IStorageDevice.h"

class IFATTable {
public:
    virtual ~IFATTable() = default;
    virtual uint32_t NextCluster(uint32_t cluster) = 0;
};

// One copy of a table, read whole with one device read; when that fails, sector by sector, so only the sectors
// that cannot be read are lost (as zeros).
class IRealFATTable {
public:
    virtual ~IRealFATTable() = default;
    virtual uint32_t NextCluster(uint32_t cluster) = 0;
    virtual bool IsValid() = 0;

    bool HasUnreadableSectors() const { return m_unreadableCount != 0; }
    // Each sector that could not be read is taken from the same place of the copy at otherFirstSector, where that
    // copy can be read.
    void FillUnreadableFrom(uint64_t otherFirstSector);

protected:
    IRealFATTable(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount, uint32_t minSectors,
                  uint32_t maxSectors);

    // The copy as held, bounded by its own size.
    velta::ByteReader Table() const;

    IStorageDevice* m_device;
    uint64_t m_firstSector;
    uint32_t m_sectorCount;
    uint32_t m_entryCount;            // sectorCount × 128 four-byte entries
    std::unique_ptr<uint8_t[]> m_buffer;  // null when the size is outside the class's range
    std::vector<bool> m_unreadable;       // one flag a sector of the copy
    uint64_t m_unreadableCount = 0;
};

class CFAT12Table : public IRealFATTable {
public:
    CFAT12Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount);
    uint32_t NextCluster(uint32_t cluster) override;
    bool IsValid() override;
};

class CFAT16Table : public IRealFATTable {
public:
    CFAT16Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount);
    uint32_t NextCluster(uint32_t cluster) override;
    bool IsValid() override;
};

class CFAT32Table : public IRealFATTable {
public:
    CFAT32Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount);
    uint32_t NextCluster(uint32_t cluster) override;
    bool IsValid() override;

protected:
    CFAT32Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount, uint32_t minSectors,
                uint32_t maxSectors);
};

class CFAT64Table : public CFAT32Table {
public:
    CFAT64Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount);
    bool IsValid() override;
};

// Answers from the first copy when there is one, else from the second, else 0.
class CDoubleFATTable : public IFATTable {
public:
    CDoubleFATTable(IRealFATTable* first, IRealFATTable* second) : m_first(first), m_second(second) {}
    uint32_t NextCluster(uint32_t cluster) override;

    bool HasFirst() const { return m_first != nullptr; }
    bool HasSecond() const { return m_second != nullptr; }

private:
    std::unique_ptr<IRealFATTable> m_first;
    std::unique_ptr<IRealFATTable> m_second;
};

// type: 0 FAT12, 1 FAT16, 2 FAT32, 8 exFAT. Null for another type or a copy that is not plausible. With a
// mirror (another copy's first sector), sectors of this copy that cannot be read are taken from the mirror.
IRealFATTable* CreateFatTable(IStorageDevice* device, uint32_t type, uint64_t firstSector, uint32_t sectorCount,
                              std::optional<uint64_t> mirrorFirstSector = std::nullopt);

// The volume's first copy and the one after it; the second is read only when the first is not used or not
// plausible, or for the sectors of the first that cannot be read. Never null.
CDoubleFATTable* CreateDoubleFatTable(IStorageDevice* device, const FatLayout& layout, bool useFirst, bool useSecond);

// Start values of each kind of table in the 512 bytes of a copy's first sector.
bool IsFAT12TableStart(const uint8_t* sector);
bool IsFAT16TableStart(const uint8_t* sector);
bool IsFAT32TableStart(const uint8_t* sector);
bool IsExFATTableStart(const uint8_t* sector);

// The plausibility tests of FAT16 and FAT32 copies over the n entries of entryBytes each at table; links lie in
// [2, linkMax].
// Exposed for tests of the table rules on in-memory copies.
bool FatEntriesPlausible(const uint8_t* table, uint32_t n, uint32_t entryBytes, uint32_t linkMax);
