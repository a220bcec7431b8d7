// What the properties of a found file share whatever its file system: name, size, attributes, three times,
// state flags, check state, mark and runs, and the stored form of the fields every record lays out the same way.
#pragma once

#include <memory>
#include <string>

#include "CompactRunList.h"
#include "IFileProperties.h"

class CFilePropertiesBase : public IFileProperties {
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
    // FAT and RAW files answer 1; NTFS and Ext2 answer the previous mark.
    int SetMark(uint8_t mark) override {
        m_mark = mark;
        return 1;
    }

    void SetFileSize(int64_t size) { m_fileSize = size; }
    void SetAttributes(uint16_t attributes) { m_attributes = attributes; }
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }
    const CompactRunList* GetCompactRunList() const { return m_runs.get(); }

protected:
    void SetTimes(FILETIME creation, FILETIME modification, FILETIME access) {
        m_creationTime = creation;
        m_modificationTime = modification;
        m_accessTime = access;
    }
    // Keeps the compact form of list and deletes it; false when it cannot be made (an empty list).
    bool TakeRunList(IDataRunList* list);

    // u16 length, then the bytes without a terminator.
    void SaveName(IRSData* stream) const;
    // A stored length of 0 keeps the name there is when keepForEmpty.
    void LoadName(IRSData* stream, bool keepForEmpty = false);
    // u16 attributes, the creation, modification and access times as u64, u8 state flags.
    void SaveAttributesTimesState(IRSData* stream) const;
    void LoadAttributesTimesState(IRSData* stream);
    // A loaded file starts unticked and unmarked.
    void ClearCheckAndMark() {
        m_checkState = 0;
        m_mark = 0;
    }

    std::string m_name;
    int64_t m_fileSize = 0;
    uint16_t m_attributes = 0;
    FILETIME m_creationTime = 0;
    FILETIME m_modificationTime = 0;
    FILETIME m_accessTime = 0;
    uint8_t m_stateFlags = 0;
    uint8_t m_checkState = 0;
    uint8_t m_mark = 0;
    std::unique_ptr<CompactRunList> m_runs;

private:
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }
};
