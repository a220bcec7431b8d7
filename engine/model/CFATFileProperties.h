// Properties of a file found on FAT12/16/32 or exFAT: its first cluster, parent cluster and allocation flags.
#pragma once

#include <memory>
#include <string>

#include "CompactRunList.h"
#include "IFileProperties.h"

class CFATFileProperties : public IFileProperties {
public:
    uint32_t GetNameLength() const override { return static_cast<uint32_t>(m_name.size()); }
    const char* GetName() const override { return m_name.c_str(); }
    int64_t GetFileSize() const override { return m_fileSize; }
    uint16_t GetAttributes() const override { return m_attributes; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Put(out, m_creationTime); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Put(out, m_modificationTime); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Put(out, m_accessTime); }
    uint16_t GetStateFlags() const override { return m_stateFlags; }
    uint8_t GetCheckState() const override { return m_checkState; }
    void SetCheckState(uint8_t state) override { m_checkState = state; }
    IDataRunList* CreateDataRunList() const override { return CompactRunListToList(m_runs.get()); }
    uint32_t GetValidFieldMask() const override { return 0xFF; }
    uint8_t GetMark() const override { return m_mark; }
    int SetMark(uint8_t mark) override {
        m_mark = mark;
        return 1;
    }
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindFAT; }
    bool Load(IRSData* stream) override;

    // 1 to 510 characters of UTF-8; anything else fails and keeps the old name.
    bool SetName(const char* text);
    bool SetName(const char* text, size_t length);
    void SetFileSize(int64_t size) { m_fileSize = size; }
    void SetAttributes(uint16_t attributes) { m_attributes = attributes; }
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }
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
    bool TakeRunList(IDataRunList* list);
    const CompactRunList* GetCompactRunList() const { return m_runs.get(); }

private:
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }
    static FILETIME FromDos(uint16_t dosDate, uint16_t dosTime);

    std::string m_name;
    int64_t m_fileSize = 0;
    uint16_t m_attributes = 0;
    FILETIME m_creationTime = 0;
    FILETIME m_modificationTime = 0;
    FILETIME m_accessTime = 0;
    uint8_t m_stateFlags = 0;
    uint8_t m_checkState = 0;
    uint8_t m_mark = 0;
    uint32_t m_firstCluster = 0;
    uint32_t m_parentCluster = 0;
    uint8_t m_allocationFlags = 1;
    std::unique_ptr<CompactRunList> m_runs;
};

inline constexpr size_t kFATMaxNameLength = 510;

CFATFileProperties* CreateFATFileProperties();
