// Properties of a file found on Ext2 or Ext3: its inode number and, while the tree is built, a folder's names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CFilePropertiesBase.h"

class CExt2FileProperties : public CFilePropertiesBase {
public:
    // The mark is kept as 0 or 1.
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
    void SetFileSize(uint64_t size) { m_fileSize = static_cast<int64_t>(size); }
    using CFilePropertiesBase::SetTimes;
    uint32_t GetInodeNumber() const { return m_inodeNumber; }
    void SetInodeNumber(uint32_t n) { m_inodeNumber = n; }
    // Keeps the compact form of list and deletes it; false when the list is empty.
    using CFilePropertiesBase::TakeRunList;

    // A folder's entries while the tree is built: inode number to name.
    std::map<uint32_t, std::string>& ChildNames() { return m_childNames; }
    void ReleaseChildNames() { std::map<uint32_t, std::string>().swap(m_childNames); }

private:
    std::map<uint32_t, std::string> m_childNames;
    uint32_t m_inodeNumber = 0;
};

CExt2FileProperties* CreateExt2FileProperties();
