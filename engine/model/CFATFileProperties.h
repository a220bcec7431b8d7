// Properties of a file found on FAT12/16/32 or exFAT: its first cluster, parent cluster and allocation flags.
#pragma once

#include "CFilePropertiesBase.h"

class CFATFileProperties : public CFilePropertiesBase {
public:
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindFAT; }
    bool Load(IRSData* stream) override;

    // 1 to 510 characters of UTF-8; anything else fails and keeps the old name.
    bool SetName(const char* text);
    bool SetName(const char* text, size_t length);
    // FAT date and time words, no time zone; a date that does not exist stores 0.
    void SetCreationTime(uint16_t dosDate, uint16_t dosTime);
    void SetModificationTime(uint16_t dosDate, uint16_t dosTime);
    void SetAccessTime(uint16_t dosDate, uint16_t dosTime);
    uint32_t GetFirstCluster() const { return m_firstCluster; }
    void SetFirstCluster(uint32_t cluster) { m_firstCluster = cluster; }
    uint32_t GetParentCluster() const { return m_parentCluster; }
    void SetParentCluster(uint32_t cluster) { m_parentCluster = cluster; }
    uint8_t GetAllocationFlags() const { return m_allocationFlags; }
    void SetAllocationFlags(uint8_t flags) { m_allocationFlags = flags; }
    // Keeps the compact form of list and deletes it; false when the conversion fails.
    using CFilePropertiesBase::TakeRunList;

private:
    static FILETIME FromDos(uint16_t dosDate, uint16_t dosTime);

    uint32_t m_firstCluster = 0;
    uint32_t m_parentCluster = 0;
    uint8_t m_allocationFlags = 1;
};

inline constexpr size_t kFATMaxNameLength = 510;

CFATFileProperties* CreateFATFileProperties();
