// Stored forms of the FAT candidate partition and of the FAT search's directory-sector records.
#include "CFATSearchedPartitionInfo.h"

#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"

namespace {

// Byte offsets of five adjacent 32-bit fields: the last starts at 16 and ends at 20, which is
// kOwnBytes. Saved scan states hold these positions, so moving one makes existing states load into
// the wrong fields.
constexpr size_t kReserved = 0, kPerFat = 4, kClusters = 8, kRoot = 12, kEvidence = 16;

}  // namespace

void CFATSearchedPartitionInfo::EncodeOwn(uint8_t out[kOwnBytes]) const {
    velta::ByteWriter w(out, kOwnBytes);
    w.le32(kReserved, reservedSectors);
    w.le32(kPerFat, sectorsPerFat);
    w.le32(kClusters, clusterCount);
    w.le32(kRoot, rootDirectory);
    w.le32(kEvidence, evidenceFlags);
}

void CFATSearchedPartitionInfo::DecodeOwn(const uint8_t in[kOwnBytes]) {
    velta::ByteReader r(in, kOwnBytes);
    reservedSectors = r.le32(kReserved);
    sectorsPerFat = r.le32(kPerFat);
    clusterCount = r.le32(kClusters);
    rootDirectory = r.le32(kRoot);
    evidenceFlags = r.le32(kEvidence);
}

// The common fields go first and the 20 own bytes follow, 92 in all as the header asserts. Load
// has to take them in the same order.
void CFATSearchedPartitionInfo::Save(IRSData* stream) const {
    SaveFields(stream);
    uint8_t own[kOwnBytes];
    EncodeOwn(own);
    stream->Write(own, kOwnBytes);
}

void CFATSearchedPartitionInfo::Load(IRSData* stream) {
    LoadFields(stream);
    uint8_t own[kOwnBytes];
    stream->Read(own, kOwnBytes);
    DecodeOwn(own);
}

CFATSearchedPartitionInfo* CreateFATSearchedPartitionInfo() { return new CFATSearchedPartitionInfo(); }

// 8 + 4 + 4 bytes fill the 16 of kStoredBytes. The pair goes out raw, so the marker values that
// tell further parts and exFAT sectors from first sectors come back unchanged in Decode.
void FATDirSectorRecord::Encode(uint8_t out[kStoredBytes]) const {
    velta::ByteWriter w(out, kStoredBytes);
    w.le64(0, static_cast<uint64_t>(sector));
    w.le32(8, a);
    w.le32(12, b);
}

FATDirSectorRecord FATDirSectorRecord::Decode(const uint8_t in[kStoredBytes]) {
    velta::ByteReader r(in, kStoredBytes);
    FATDirSectorRecord rec;
    // The signed sector was stored as an unsigned value; the cast back restores it.
    rec.sector = static_cast<int64_t>(r.le64(0));
    rec.a = r.le32(8);
    rec.b = r.le32(12);
    return rec;
}

void ExFATDirRecord::Encode(uint8_t out[kStoredBytes]) const {
    velta::ByteWriter w(out, kStoredBytes);
    w.le64(0, static_cast<uint64_t>(sector));
    w.le32(8, offset);
    w.le32(12, firstCluster);
}

ExFATDirRecord ExFATDirRecord::Decode(const uint8_t in[kStoredBytes]) {
    velta::ByteReader r(in, kStoredBytes);
    ExFATDirRecord rec;
    rec.sector = static_cast<int64_t>(r.le64(0));
    rec.offset = r.le32(8);
    rec.firstCluster = r.le32(12);
    rec.key = rec.firstCluster;
    return rec;
}
