// Properties of a carved file or a folder of the "Raw Files" tree: a name, a size and one run of sectors.
#pragma once

#include <memory>
#include <string>

#include "CompactRunList.h"
#include "IFileProperties.h"

inline constexpr size_t kRAWMaxNameLength = 254;  // the size byte also counts the terminator

class CRAWFileProperties : public IFileProperties {
public:
    // Counts the terminator.
    uint32_t GetNameLength() const override { return m_nameSize; }
    const char* GetName() const override { return m_name.c_str(); }
    int64_t GetFileSize() const override { return m_fileSize; }
    uint16_t GetAttributes() const override { return m_attributes; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Zero(out); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Zero(out); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Zero(out); }
    uint16_t GetStateFlags() const override { return m_stateFlags; }
    uint8_t GetCheckState() const override { return m_checkState; }
    void SetCheckState(uint8_t state) override { m_checkState = state; }
    IDataRunList* CreateDataRunList() const override { return CompactRunListToList(m_runs.get()); }
    uint32_t GetValidFieldMask() const override { return 0x1C7; }
    uint8_t GetMark() const override { return m_mark; }
    int SetMark(uint8_t mark) override {
        m_mark = mark;
        return 1;
    }
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindRAW; }
    bool Load(IRSData* stream) override;

    // Names past 254 bytes are cut, so the size byte, the bytes and the terminator agree.
    void SetName(const char* text);
    void SetFileSize(int64_t size) { m_fileSize = size; }
    void SetAttributes(uint16_t attributes) { m_attributes = attributes; }
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }
    void SetRuns(std::unique_ptr<CompactRunList> runs) { m_runs = std::move(runs); }
    const CompactRunList* GetCompactRunList() const { return m_runs.get(); }

private:
    static FILETIME* Zero(FILETIME* out) {
        if (out != nullptr) *out = 0;
        return out;
    }

    uint8_t m_nameSize = 0;
    std::string m_name;
    int64_t m_fileSize = 0;
    uint16_t m_attributes = 0;
    uint8_t m_checkState = 0;
    uint8_t m_mark = 0;
    uint8_t m_stateFlags = 0;
    std::unique_ptr<CompactRunList> m_runs;
};

CRAWFileProperties* CreateRAWFileProperties();
