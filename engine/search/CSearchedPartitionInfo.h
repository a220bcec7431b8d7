// One candidate partition of a deep scan: the record the ranking scores, the page lists and scan states keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/CheckedMath.h"

class IRSData;

enum SearchedPartitionKind : int {
    kSearchedPartitionNTFS = 0,
    kSearchedPartitionFAT = 1,
    kSearchedPartitionExt2 = 2,
    kSearchedPartitionBase = 3,
};

class CSearchedPartitionInfo {
public:
    static constexpr size_t kSavedBytes = 72;

    CSearchedPartitionInfo();
    virtual ~CSearchedPartitionInfo() = default;
    virtual int GetKind() const { return kSearchedPartitionBase; }
    virtual void Save(IRSData* stream) const { SaveFields(stream); }
    virtual void Load(IRSData* stream) { LoadFields(stream); }

    void SaveFields(IRSData* stream) const;
    void LoadFields(IRSData* stream);
    // The 72 stored bytes, field by field.
    void Encode(uint8_t out[kSavedBytes]) const;
    void Decode(const uint8_t in[kSavedBytes]);

    // 50 × folders + the searcher's score + files: what the ranking weighs. Counters come from stored records
    // too, so the sums stop at the limits instead of wrapping.
    int64_t RankingValue() const {
        return velta::SaturatingAdd(velta::SaturatingAdd(velta::SaturatingMul(50, matchedFolders), searcherScore),
                                    matchedFiles);
    }
    int64_t EndSector() const { return velta::SaturatingAdd(startSector, totalSectors); }

    uint32_t fileSystemType;
    uint32_t sectorsPerCluster = 0;
    int64_t cluster0Sector = 0;
    int64_t startSector = 0;
    int64_t matchedFiles = 0;
    int64_t matchedFolders = 0;
    // Tells candidates apart in one run; a per-process counter, never an address.
    uint32_t identityTag = 0;
    int64_t totalSectors = 0;
    int64_t searcherScore = 1;
    double rankScore = 0.0;
    uint32_t chosen = 0;
};

// A fresh non-zero identity tag for a candidate made from a boot sector.
uint32_t NextCandidateIdentityTag();
