// Properties of a file found on NTFS: its MFT record sector, first cluster and extension records.
#pragma once

#include <vector>

#include "CFilePropertiesBase.h"

// One extension record of a file: where it lies and its MFT record number.
struct NTFSExtentPair {
    int64_t sector;
    int64_t recordNumber;
    bool operator==(const NTFSExtentPair&) const = default;
};

class CNTFSFileProperties : public CFilePropertiesBase {
public:
    int SetMark(uint8_t mark) override;
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindNTFS; }
    bool Load(IRSData* stream) override;

    // Names longer than the u16 length field are cut.
    void SetName(const char* text, size_t length);
    using CFilePropertiesBase::SetTimes;
    int64_t GetFirstCluster() const { return m_firstCluster; }
    void SetFirstCluster(int64_t cluster) { m_firstCluster = cluster; }
    int64_t GetRecordSector() const { return m_recordSector; }
    void SetRecordSector(int64_t sector) { m_recordSector = sector; }
    // Takes over the compact form of list (null or empty: no runs); false when it cannot be made.
    bool SetRunList(IDataRunList* list);
    const std::vector<NTFSExtentPair>& GetExtentPairs() const { return m_extentPairs; }
    void SetExtentPairs(std::vector<NTFSExtentPair> pairs) { m_extentPairs = std::move(pairs); }
    // How many bytes of the unnamed $DATA were ever written; the file reads as zeros from there to its size.
    // Known only for a tree read from the volume (-1 otherwise): the stored record has no field for it.
    int64_t GetInitializedSize() const { return m_initializedSize; }
    void SetInitializedSize(int64_t size) { m_initializedSize = size; }

private:
    int64_t m_firstCluster = 0;
    int64_t m_recordSector = 0;
    std::vector<NTFSExtentPair> m_extentPairs;
    int64_t m_initializedSize = -1;
};

CNTFSFileProperties* CreateNTFSFileProperties();
