// Properties of a file found on Ext2 or Ext3: its inode number and, while the tree is built, a folder's names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "CompactRunList.h"
#include "IFileProperties.h"

class CExt2FileProperties : public IFileProperties {
public:
    uint32_t GetNameLength() const override { return static_cast<uint32_t>(m_name.size()); }
    const char* GetName() const override { return m_name.c_str(); }
    int64_t GetFileSize() const override { return static_cast<int64_t>(m_fileSize); }
    uint16_t GetAttributes() const override { return m_attributes; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Put(out, m_creationTime); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Put(out, m_modificationTime); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Put(out, m_accessTime); }
    uint16_t GetStateFlags() const override { return m_stateFlags; }
    uint8_t GetCheckState() const override { return m_checkState; }
    void SetCheckState(uint8_t state) override { m_checkState = state; }
    IDataRunList* CreateDataRunList() const override { return CompactRunListToList(m_runs.get()); }
    uint32_t GetValidFieldMask() const override { return 0xFF; }
    uint8_t GetMark() const override { return m_mark != 0 ? 1 : 0; }
    int SetMark(uint8_t mark) override {
        const int old = GetMark();
        m_mark = mark != 0 ? 1 : 0;
        return old;
    }
    // u16 name length, the name, u64 size, u16 attributes, three u64 times, u8 state, u32 1 when the compact run
    // list follows, else 0. The child names and the inode number are not stored.
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindExt2; }
    bool Load(IRSData* stream) override;

    void SetName(const std::string& name) { m_name = name.substr(0, 0xFFFF); }
    void SetFileSize(uint64_t size) { m_fileSize = size; }
    void SetAttributes(uint16_t attributes) { m_attributes = attributes; }
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }
    void SetTimes(FILETIME creation, FILETIME modification, FILETIME access) {
        m_creationTime = creation;
        m_modificationTime = modification;
        m_accessTime = access;
    }
    uint32_t GetInodeNumber() const { return m_inodeNumber; }
    void SetInodeNumber(uint32_t n) { m_inodeNumber = n; }
    // Keeps the compact form of list and deletes it; false when the list is empty.
    bool TakeRunList(IDataRunList* list);
    const CompactRunList* GetCompactRunList() const { return m_runs.get(); }

    // A folder's entries while the tree is built: inode number to name.
    std::map<uint32_t, std::string>& ChildNames() { return m_childNames; }
    void ReleaseChildNames() { std::map<uint32_t, std::string>().swap(m_childNames); }

private:
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }

    std::string m_name;
    uint64_t m_fileSize = 0;
    uint16_t m_attributes = 0;
    FILETIME m_creationTime = 0;
    FILETIME m_modificationTime = 0;
    FILETIME m_accessTime = 0;
    uint8_t m_stateFlags = 0;
    uint8_t m_checkState = 0;
    uint8_t m_mark = 0;
    std::unique_ptr<CompactRunList> m_runs;
    std::map<uint32_t, std::string> m_childNames;
    uint32_t m_inodeNumber = 0;
};

CExt2FileProperties* CreateExt2FileProperties();
