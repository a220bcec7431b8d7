// One candidate partition of a deep scan: the record the ranking scores, the page lists and scan states keep.
#include "CSearchedPartitionInfo.h"

#include <atomic>
#include <cstring>

#include "engine/model/CFileNode.h"
#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"

namespace {

// Converts a candidate to and from a packed 72-byte record and hands out identity tags. SaveFields
// and LoadFields move the record through a local buffer in one piece, with Encode and Decode
// placing the fields. Both sides share these offsets, so changing one makes stored records
// unreadable. There is no padding: the 4-byte tag at 40 puts the next 8-byte field at 44, and the
// last field ends at 68 + 4 = 72.
constexpr size_t kType = 0, kSpc = 4, kCluster0 = 8, kStart = 16, kFiles = 24, kFolders = 32, kTag = 40,
                 kTotal = 44, kScore = 52, kRank = 60, kChosen = 68;

}  // namespace

CSearchedPartitionInfo::CSearchedPartitionInfo() : fileSystemType(kFileSystemTypeUnknown) {}

void CSearchedPartitionInfo::Encode(uint8_t out[kSavedBytes]) const {
    velta::ByteWriter w(out, kSavedBytes);
    w.le32(kType, fileSystemType);
    w.le32(kSpc, sectorsPerCluster);
    w.le64(kCluster0, static_cast<uint64_t>(cluster0Sector));
    w.le64(kStart, static_cast<uint64_t>(startSector));
    w.le64(kFiles, static_cast<uint64_t>(matchedFiles));
    w.le64(kFolders, static_cast<uint64_t>(matchedFolders));
    w.le32(kTag, identityTag);
    w.le64(kTotal, static_cast<uint64_t>(totalSectors));
    w.le64(kScore, static_cast<uint64_t>(searcherScore));
    uint64_t rankBits;
    // Copies the bit pattern, so the score comes back exactly; a numeric cast would turn 0.75 into
    // 0.
    std::memcpy(&rankBits, &rankScore, 8);
    w.le64(kRank, rankBits);
    w.le32(kChosen, chosen);
}

// Takes the stored values as they are, without range checks: eight bytes of 0xFF become a sector
// or count of -1, so users of these fields must cope with negative and huge numbers.
void CSearchedPartitionInfo::Decode(const uint8_t in[kSavedBytes]) {
    velta::ByteReader r(in, kSavedBytes);
    fileSystemType = r.le32(kType);
    sectorsPerCluster = r.le32(kSpc);
    cluster0Sector = static_cast<int64_t>(r.le64(kCluster0));
    startSector = static_cast<int64_t>(r.le64(kStart));
    matchedFiles = static_cast<int64_t>(r.le64(kFiles));
    matchedFolders = static_cast<int64_t>(r.le64(kFolders));
    identityTag = r.le32(kTag);
    totalSectors = static_cast<int64_t>(r.le64(kTotal));
    searcherScore = static_cast<int64_t>(r.le64(kScore));
    const uint64_t rankBits = r.le64(kRank);
    std::memcpy(&rankScore, &rankBits, 8);
    chosen = r.le32(kChosen);
}

void CSearchedPartitionInfo::SaveFields(IRSData* stream) const {
    uint8_t bytes[kSavedBytes];
    Encode(bytes);
    stream->Write(bytes, kSavedBytes);
}

void CSearchedPartitionInfo::LoadFields(IRSData* stream) {
    uint8_t bytes[kSavedBytes];
    stream->Read(bytes, kSavedBytes);
    Decode(bytes);
}

uint32_t NextCandidateIdentityTag() {
    static std::atomic<uint32_t> next{0};
    uint32_t tag = ++next;
    // After 4,294,967,295 the counter wraps to 0, and a second step skips it.
    if (tag == 0) tag = ++next;
    return tag;
}
