// The FAT and exFAT candidate partition: the common candidate fields, the FAT layout and the evidence bits, and
// the two records of directory sectors the FAT searcher keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/search/CSearchedPartitionInfo.h"

// Evidence bits of a FAT candidate.
enum FATEvidence : uint32_t {
    kFATEvidenceFAT12Boot = 0x1,
    kFATEvidenceFAT16Boot = 0x2,
    kFATEvidenceFAT32Boot = 0x4,
    kFATEvidenceFAT32BackupBoot = 0x8,
    kFATEvidenceFolder = 0x10,
    kFATEvidenceFirstCopy = 0x40,
    kFATEvidenceFirstCopyUsed = 0x80,
    kFATEvidenceSecondCopy = 0x100,
    kFATEvidenceSecondCopyUsed = 0x200,
    kFATEvidenceExFATBoot = 0x400,
    kFATEvidenceExFATBackupBoot = 0x800,
    kFATEvidenceBootAll = 0xC0F,
};

class CFATSearchedPartitionInfo : public CSearchedPartitionInfo {
public:
    static constexpr size_t kOwnBytes = 20;
    static constexpr size_t kSavedBytes = CSearchedPartitionInfo::kSavedBytes + kOwnBytes;

    int GetKind() const override { return kSearchedPartitionFAT; }
    void Save(IRSData* stream) const override;
    void Load(IRSData* stream) override;

    // The 20 bytes after the common fields.
    void EncodeOwn(uint8_t out[kOwnBytes]) const;
    void DecodeOwn(const uint8_t in[kOwnBytes]);

    uint32_t reservedSectors = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t clusterCount = 0;
    uint32_t rootDirectory = 0;
    uint32_t evidenceFlags = 0;
};
static_assert(CFATSearchedPartitionInfo::kSavedBytes == 92);

CFATSearchedPartitionInfo* CreateFATSearchedPartitionInfo();

// A directory sector the FAT search saw. The pair (a, b) is stored as it stands: (dot, dotdot) for the first
// sector of a FAT directory, (kNotFirst, kFurtherPart) for a further one, (kNotFirst, kExFATSetStart) for an exFAT
// sector starting with a file entry set, (kNotFirst, kExFATOther) for another exFAT one. A first sector's "."
// names its own cluster, and kNotFirst lies past the 28-bit cluster numbers of FAT32, so no real directory has it.
struct FATDirSectorRecord {
    static constexpr size_t kStoredBytes = 16;
    static constexpr uint32_t kNotFirst = 0xFFFFFFFF;
    static constexpr uint32_t kFurtherPart = 0xFFFFFFFF;
    static constexpr uint32_t kExFATSetStart = 2;
    static constexpr uint32_t kExFATOther = 3;

    int64_t sector = 0;
    uint32_t a = 0;
    uint32_t b = 0;

    static FATDirSectorRecord FirstSector(int64_t sector, uint32_t dotCluster, uint32_t dotDotCluster) {
        return {sector, dotCluster, dotDotCluster};
    }
    static FATDirSectorRecord FurtherPart(int64_t sector) { return {sector, kNotFirst, kFurtherPart}; }
    static FATDirSectorRecord ExFATSector(int64_t sector, bool startsWithSet) {
        return {sector, kNotFirst, startsWithSet ? kExFATSetStart : kExFATOther};
    }

    bool IsFirstSector() const { return a != kNotFirst; }
    bool IsFurtherPart() const { return a == kNotFirst && b == kFurtherPart; }
    bool IsExFATSetStart() const { return a == kNotFirst && b == kExFATSetStart; }
    bool IsExFATOther() const { return a == kNotFirst && b == kExFATOther; }
    // First sectors only: the clusters that "." and ".." name.
    uint32_t DotCluster() const { return a; }
    uint32_t DotDotCluster() const { return b; }

    void Encode(uint8_t out[kStoredBytes]) const;
    static FATDirSectorRecord Decode(const uint8_t in[kStoredBytes]);
};
static_assert(sizeof(FATDirSectorRecord) == FATDirSectorRecord::kStoredBytes);

// An exFAT entry set found by the search, keyed by its first cluster.
struct ExFATDirRecord {
    static constexpr size_t kStoredBytes = 16;
    uint32_t key = 0;  // the first cluster
    int64_t sector = 0;
    uint32_t offset = 0;
    uint32_t firstCluster = 0;

    // Stored as sector, offset, first cluster; the key is the first cluster again.
    void Encode(uint8_t out[kStoredBytes]) const;
    static ExFATDirRecord Decode(const uint8_t in[kStoredBytes]);
};
