// An NTFS candidate partition of a deep scan: the base record plus what the NTFS evidence told about it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/search/CSearchedPartitionInfo.h"

class CSearchedNTFSPartitionInfo : public CSearchedPartitionInfo {
public:
    // 96 bytes of fields and 8 reserved zero bytes after the base record.
    static constexpr size_t kOwnFieldBytes = 96;
    static constexpr size_t kOwnSavedBytes = 104;
    static constexpr size_t kSavedBytes = CSearchedPartitionInfo::kSavedBytes + kOwnSavedBytes;

    CSearchedNTFSPartitionInfo();
    int GetKind() const override { return kSearchedPartitionNTFS; }
    void Save(IRSData* stream) const override;
    void Load(IRSData* stream) override;

    void EncodeOwn(uint8_t out[kOwnSavedBytes]) const;
    void DecodeOwn(const uint8_t in[kOwnSavedBytes]);

    uint64_t GetSerialNumber() const { return serialNumber; }
    void SetSerialNumber(uint64_t serial) { serialNumber = serial; }
    uint32_t GetEvidenceFlags() const { return evidenceFlags; }
    void SetEvidenceFlags(uint32_t flags) { evidenceFlags = flags; }
    void AddEvidenceFlags(uint32_t flags) { evidenceFlags |= flags; }

    uint64_t serialNumber = 0;
    uint32_t sectorsPerFileRecord = 2;
    uint32_t evidenceFlags = 0;
    uint32_t useMftFile = 0;
    uint32_t mftFilesOnly = 0;
    int64_t clusterCount = -1;
    int64_t logFilePagesFound = -1;
    int64_t attrDefSectorsFound = -1;
    int64_t upCaseSectorsFound = -1;
    int64_t mftStartSector = -1;
    int64_t logFileRecordSector = -1;
    int64_t attrDefRecordSector = -1;
    int64_t upCaseRecordSector = -1;
    int64_t bitmapVolumeSectors = -1;
};
