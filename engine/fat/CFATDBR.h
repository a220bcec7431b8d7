// The boot-sector view of FAT12, FAT16, FAT32 and exFAT volumes: which kind a sector is and the geometry it gives.
#pragma once

#include <cstdint>

#include "engine/model/FileSystemType.h"

// A view over 512 bytes the caller keeps alive; it classifies the sector once, on construction.
class CFATDBR {
public:
    static constexpr uint32_t kTypeFAT12 = kFsFat12;
    static constexpr uint32_t kTypeFAT16 = kFsFat16;
    static constexpr uint32_t kTypeFAT32 = kFsFat32;
    static constexpr uint32_t kTypeUnknown = kFsUnknown;
    static constexpr uint32_t kTypeExFAT = kFsExFat;

    explicit CFATDBR(const uint8_t* sector);

    void Classify();
    uint32_t GetType() const { return m_type; }
    bool IsValid() const { return m_type != kTypeUnknown; }
    bool IsExFAT() const { return m_type == kTypeExFAT; }

    bool IsFAT12BootSector() const;
    bool IsFAT16BootSector() const;
    bool IsFAT32BootSector() const;
    bool IsExFATBootSector() const;

    // Sectors counted from the partition's first sector; 0 for an unknown sector.
    uint32_t GetFirstFATSector() const;
    uint32_t GetFATSize() const;
    uint32_t GetFATCount() const;
    uint32_t GetSectorsPerCluster() const;
    uint32_t GetRootEntryCount() const;
    uint32_t GetRootCluster() const;
    uint64_t GetDataStartSector() const;
    uint64_t GetTotalSectors() const;
    uint32_t GetHiddenSectors() const;

    const uint8_t* GetSector() const { return m_sector; }

private:
    const uint8_t* m_sector;
    uint32_t m_type = kTypeUnknown;
};

// Byte 0 is not 0 and the sector ends with 0x55 0xAA.
bool HasBootSignature(const uint8_t* sector);

// The sector starts like a FAT of any of the four kinds.
bool HasFATStartSignature(const uint8_t* sector);
