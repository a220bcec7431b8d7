// The synthetic "Root" folder above the partitions of a scan; it stores nothing in a scan state.
#pragma once

#include "IFileProperties.h"

class CMyFileProperties : public IFileProperties {
public:
    CMyFileProperties() { MakeRoot(); }

    uint32_t GetNameLength() const override { return m_nameLength; }
    const char* GetName() const override { return m_name; }
    int64_t GetFileSize() const override { return m_fileSize; }
    uint16_t GetAttributes() const override { return m_attributes; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Put(out, m_creationTime); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Put(out, m_modificationTime); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Put(out, m_accessTime); }
    uint16_t GetStateFlags() const override { return m_stateFlags; }
    uint8_t GetCheckState() const override { return m_checkState; }
    void SetCheckState(uint8_t state) override { m_checkState = state; }
    IDataRunList* CreateDataRunList() const override { return nullptr; }
    uint32_t GetValidFieldMask() const override { return m_validFieldMask; }
    uint8_t GetMark() const override { return static_cast<uint8_t>(m_mark); }
    int SetMark(uint8_t mark) override {
        const int previous = static_cast<int>(m_mark);
        m_mark = mark;
        return previous;
    }
    // Writes nothing and answers 0.
    bool Save(IRSData*) override { return false; }
    uint32_t GetFileSystemKind() const override { return kFileSystemKindRoot; }
    // Reads nothing: a loaded root is always the "Root" folder.
    bool Load(IRSData*) override {
        MakeRoot();
        return true;
    }

private:
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }
    void MakeRoot();

    char m_name[260];
    uint16_t m_nameLength;
    int64_t m_fileSize;
    uint16_t m_attributes;
    FILETIME m_creationTime;
    FILETIME m_modificationTime;
    FILETIME m_accessTime;
    uint16_t m_stateFlags;
    uint8_t m_checkState;
    uint32_t m_mark;
    uint32_t m_validFieldMask;
};

CMyFileProperties* CreateMyFileProperties();
