// The synthetic "Root" folder above the partitions of a scan; it stores nothing in a scan state.
#pragma once

#include "CFilePropertiesBase.h"

class CMyFileProperties : public CFilePropertiesBase {
public:
    CMyFileProperties() { MakeRoot(); }

    // The root claims no field: its name length reads 0 and its mask is empty.
    uint32_t GetNameLength() const override { return 0; }
    uint32_t GetValidFieldMask() const override { return 0; }
    int SetMark(uint8_t mark) override {
        const int previous = m_mark;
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
    void MakeRoot();
};

CMyFileProperties* CreateMyFileProperties();
