// Properties of a file found on NTFS: its MFT record sector, first cluster and extension records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CompactRunList.h"
#include "IFileProperties.h"

// One extension record of a file: where it lies and its MFT record number.
struct NTFSExtentPair {
    int64_t sector;
    int64_t recordNumber;
    bool operator==(const NTFSExtentPair&) const = default;
};

class CNTFSFileProperties : public IFileProperties {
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
    int SetMark(uint8_t mark) override;
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindNTFS; }
    bool Load(IRSData* stream) override;

    // Names longer than the u16 length field are cut.
    void SetName(const char* text, size_t length);
    void SetFileSize(int64_t size) { m_fileSize = size; }
    void SetAttributes(uint16_t attributes) { m_attributes = attributes; }
    void SetTimes(FILETIME creation, FILETIME modification, FILETIME access);
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }
    int64_t GetFirstCluster() const { return m_firstCluster; }
    void SetFirstCluster(int64_t cluster) { m_firstCluster = cluster; }
    int64_t GetRecordSector() const { return m_recordSector; }
    void SetRecordSector(int64_t sector) { m_recordSector = sector; }
    // Takes over the compact form of list (null or empty: no runs); false when it cannot be made.
    bool SetRunList(IDataRunList* list);
    const CompactRunList* GetCompactRunList() const { return m_runs.get(); }
    const std::vector<NTFSExtentPair>& GetExtentPairs() const { return m_extentPairs; }
    void SetExtentPairs(std::vector<NTFSExtentPair> pairs) { m_extentPairs = std::move(pairs); }
    // How many bytes of the unnamed $DATA were ever written; the file reads as zeros from there to its size.
    // Known only for a tree read from the volume (-1 otherwise): the stored record has no field for it.
    int64_t GetInitializedSize() const { return m_initializedSize; }
    void SetInitializedSize(int64_t size) { m_initializedSize = size; }

private:
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }

    std::string m_name;
    int64_t m_fileSize = 0;
    uint16_t m_attributes = 0;
    FILETIME m_creationTime = 0;
    FILETIME m_modificationTime = 0;
    FILETIME m_accessTime = 0;
    int64_t m_firstCluster = 0;
    uint8_t m_stateFlags = 0;
    uint8_t m_checkState = 0;
    uint8_t m_mark = 0;
    int64_t m_recordSector = 0;
    std::unique_ptr<CompactRunList> m_runs;
    std::vector<NTFSExtentPair> m_extentPairs;
    int64_t m_initializedSize = -1;
};

CNTFSFileProperties* CreateNTFSFileProperties();
